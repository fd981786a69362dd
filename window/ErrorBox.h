#pragma once

#include <QString>

#include <functional>

class QWidget;

// An error's text as the error box shows it: a full stop is added when the text ends in a
// character that sorts after "." (a letter or a digit, for instance).
QString ErrorBoxText(const QString& errorText);

// The modal error box: error icon, OK, captioned with the application title.
void ShowErrorBox(QWidget* parent, const QString& errorText);

// Runs an event handler. An error escaping it ends the handler and is shown in the error box
// (with a generic text for whatever is not a std::exception); the event loop goes on. Returns
// whether the handler ran to its end.
bool RunHandler(QWidget* parent, const std::function<void()>& handler);

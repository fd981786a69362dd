#pragma once

#include <QString>

class QWidget;

// An error's text as the error box shows it: a full stop is added when the text ends in a
// character that sorts after "." (a letter or a digit, for instance).
QString errorBoxText(const QString& errorText);

// The modal error box: error icon, OK, captioned with the application title.
void showErrorBox(QWidget* parent, const QString& errorText);

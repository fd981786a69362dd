#pragma once

#include <QString>

class QWidget;

// An error's text as the error box shows it: a full stop is added when the text ends in a
// character that sorts after "." (a letter or a digit, for instance).
QString errorBoxText(const QString& errorText);

// The modal error box: error icon, OK, captioned with the application title.
void showErrorBox(QWidget* parent, const QString& errorText);

inline const QString quitWithoutSavingText = QStringLiteral("Ohne Speichern beenden");

enum class CloseErrorChoice { keepOpen, quitWithoutSaving };

// The error box of a close whose save failed: the same box, with OK still the default (the
// window stays open and the user may try again) and one more button that ends the program
// without saving, so that a stock that cannot be saved never traps the user.
CloseErrorChoice showCloseErrorBox(QWidget* parent, const QString& errorText);

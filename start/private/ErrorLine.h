#pragma once

class QString;

// The error box's text on the standard error output, after the application title, for the
// ways out where nobody can be asked.
void printErrorLine(const QString& errorText);

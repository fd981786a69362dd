#pragma once

// Whether the program has no display to show its window on: no X11 display and no Wayland
// compositor is named, and the user has not chosen Qt's platform (-platform or QT_QPA_PLATFORM),
// which is left to Qt as it is. Qt would abort with a core dump there, saying that reinstalling
// may help; the program says what is missing instead, before Qt loads any platform plug-in.
bool noDisplayNamed(int argc, const char* const* argv);

// One line on the standard error output that says what is missing and how to run the program.
void printNoDisplayLine(const char* programPath);

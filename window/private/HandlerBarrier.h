#pragma once

#include "window/ErrorBox.h"

#include <functional>

class QWidget;

// The one place where a failed event handler becomes the error box: runs the handler, and an
// error escaping it ends the handler and is shown in the error box (with a generic text for
// whatever is not a std::exception); the event loop goes on. Returns whether the handler ran
// to its end. No exception crosses the toolkit's frames.
bool runHandler(QWidget* parent, const std::function<void()>& handler);

enum class CloseOutcome { closed, keepOpen, quitWithoutSaving };

// The same for the handler of a closing window, whose error box also lets the user end the
// program without saving.
CloseOutcome runCloseHandler(QWidget* parent, const std::function<void()>& handler);

#pragma once

#include "TimedCalls.h"

// The alert's tones, as the window plays them.
extern TimedCall playTonesTime;

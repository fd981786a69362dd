#pragma once

#include "TimedCalls.h"

// The picture decode and the stock load of the window's start-up.
extern TimedCall decodeJpegTime;
extern TimedCall loadStockTime;

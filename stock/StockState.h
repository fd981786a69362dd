#pragma once

// The two numbers the program remembers between runs. They are doubles on purpose: the stock
// file stores them as IEEE 754 doubles and any value read from it is used unchanged.
struct StockState {
    double BottleCount = 0; // bottles left
    double FullCount = 0;   // the count right after the last purchase: the 100 % mark of the bar
};

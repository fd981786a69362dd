#pragma once

#include "stock/StockDisplay.h"
#include "stock/StockState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr double BottlesPerCrate = 20;
inline constexpr std::int32_t fullBarPercent = 100;
inline constexpr double lastCrateLevel = 19;
inline constexpr double yellowLevel = 10;
inline constexpr double redLevel = 5;

inline constexpr std::string_view noBeerText = "Kein Bier mehr da!";
inline constexpr std::string_view divisionByZeroText = "Floating point division by zero";

// "Noch <number> Flaschen", the number in the user locale's decimal notation.
std::string CountText(double number);
// The same with an explicit decimal separator, for callers that know the locale themselves.
std::string CountText(double number, std::string_view decimalSeparator);

// The bar value: BottleCount as a share of FullCount in per cent, rounded half to even.
// Absent when the division fails (a positive count over a 100 % mark of 0).
std::optional<std::int64_t> PercentLeft(const StockState& state);

StockDisplay StartupDisplay(const StockState& state);
StockDisplay BuyCrate(StockState& state);
StockDisplay TakeBottle(StockState& state);

// What the window changes when another copy of the program has changed the stock from what it
// shows to what is stored now: what it would show had it made those changes itself, as far as
// the two states tell. A new 100 % mark or more bottles say that a crate was bought; the takes
// since then run down from there. It never raises the alert, and it never fails: where the bar
// value cannot be computed, the bar is left as it is.
StockDisplay StoredChangeDisplay(const StockState& shown, const StockState& stored);

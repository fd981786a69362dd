/*
 * Turns bottle counts into what the window shows: label, bar value and bar colour. Buying and
 * taking change the state passed in, while the startup and stored-change displays only read it.
 * Except after a purchase, the bar value comes from PercentLeft, and each caller decides what its
 * absence means.
 */
#include "stock/Stock.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "The bar percentage is defined by x87 extended-precision arithmetic (a 64-bit "
              "significand); this platform's long double is another format.");

namespace {

std::string formatGeneral(double number, std::string_view decimalSeparator) {
    if (std::isnan(number))
        return "NAN";
    if (std::isinf(number))
        return number > 0 ? "INF" : "-INF";
    if (number == 0)
        number = 0; // writes -0 as 0

    // At most 22 characters are written, as for -1.23456789012345e-308, so the error code needs no
    // check.
    char digits[32];
    // A count is a whole number nearly always. Below 10^15 the general format writes one as its
    // digits alone, as the integer printer does; the floating-point printer and its large tables
    // are then never read.
    const auto result =
        std::fabs(number) < 1e15 && std::trunc(number) == number
            ? std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(number))
            : std::to_chars(digits, digits + sizeof digits, number, std::chars_format::general, 15);
    std::string text;
    for (const char* c = digits; c != result.ptr; ++c) {
        if (*c == '.')
            text += decimalSeparator;
        else
            text += *c;
    }
    return text;
}

std::string userDecimalSeparator() {
    const char* separator = std::localeconv()->decimal_point;
    return separator && *separator ? separator : ".";
}

std::int32_t toBarPercent(std::int64_t percent) {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    if (percent < low)
        return low;
    if (percent > high)
        return high;
    return static_cast<std::int32_t>(percent);
}

} // namespace

std::string CountText(double number, std::string_view decimalSeparator) {
    return "Noch " + formatGeneral(number, decimalSeparator) + " Flaschen";
}

std::string CountText(double number) {
    return CountText(number, userDecimalSeparator());
}

std::optional<std::int64_t> PercentLeft(const StockState& state) {
    // Negated so that a NaN count lands here too. Being tested before the 100 % mark, a count of 0
    // over a mark of 0 gives 0, not a failure.
    if (!(state.BottleCount > 0))
        return 0;
    if (state.FullCount == 0)
        return std::nullopt;

    const long double share = static_cast<long double>(state.BottleCount) / state.FullCount;
    const long double percent = share * 100.0L;
    if (std::isnan(percent))
        return 0;

    // Values past the 64-bit range saturate instead of overflowing the conversion.
    constexpr long double twoToThe63 = 9223372036854775808.0L;
    // 2^63 is one past the largest result and saturates, while -2^63 still fits, hence >= here and
    // < below.
    if (percent >= twoToThe63)
        return std::numeric_limits<std::int64_t>::max();
    if (percent < -twoToThe63)
        return std::numeric_limits<std::int64_t>::min();
    // 1 of 8 is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38.
    return static_cast<std::int64_t>(std::nearbyintl(percent)); // ties to even
}

StockDisplay StartupDisplay(const StockState& state) {
    StockDisplay display;
    const auto percent = PercentLeft(state);
    if (!percent) {
        display.Failure = std::string(divisionByZeroText);
        return display;
    }
    display.BarPercent = toBarPercent(*percent);
    display.LabelText = CountText(state.BottleCount);
    return display;
}

StockDisplay BuyCrate(StockState& state) {
    state.BottleCount = state.BottleCount + BottlesPerCrate;
    // The bottles left over count towards the new mark: 3 and a crate make 23, and the next take
    // shows 22 of 23, or 96.
    state.FullCount = state.BottleCount;

    StockDisplay display;
    display.LabelText = CountText(state.BottleCount);
    display.BarPercent = fullBarPercent;
    display.BarColour = clGreen;
    return display;
}

StockDisplay TakeBottle(StockState& state) {
    StockDisplay display;
    state.BottleCount = state.BottleCount - 1;
    // A remainder below 1 counts as none: 1.5 falls to 0.5 and is stored as 0.
    if (state.BottleCount >= 1) {
        display.LabelText = CountText(state.BottleCount);
    } else {
        state.BottleCount = 0;
        display.LabelText = std::string(noBeerText);
    }

    const auto percent = PercentLeft(state);
    // The label set above and the lowered count stand despite the failure.
    if (!percent) {
        display.Failure = std::string(divisionByZeroText);
        return display;
    }
    display.BarPercent = toBarPercent(*percent);
    display.LastCrateAlert = state.BottleCount == lastCrateLevel;
    if (state.BottleCount == yellowLevel)
        display.BarColour = clYellow;
    else if (state.BottleCount == redLevel)
        display.BarColour = clRed;
    return display;
}

namespace {

// Whether one of the takes from `from` down to `to`, a bottle at a time, left exactly `level`.
bool takesLandedOn(double level, double from, double to) {
    // From 12 down to 8, level 10 is 2 whole steps away and counts. A start on the level itself
    // does not, nor does 12.5, which skips 10.
    const double steps = from - level;
    return to <= level && steps >= 1 && std::isfinite(steps) && std::floor(steps) == steps;
}

} // namespace

StockDisplay StoredChangeDisplay(const StockState& shown, const StockState& stored) {
    const bool bought =
        stored.FullCount != shown.FullCount || stored.BottleCount > shown.BottleCount;
    // After a purchase the takes start at the new mark: 3 of 20 turning into 9 of 23 means takes
    // from 23 to 9, through 10, so yellow.
    const double takenFrom = bought ? stored.FullCount : shown.BottleCount;
    const bool taken = stored.BottleCount < takenFrom;

    StockDisplay display;
    display.LabelText = taken && !(stored.BottleCount >= 1) ? std::string(noBeerText)
                                                            : CountText(stored.BottleCount);
    if (const auto percent = PercentLeft(stored))
        display.BarPercent = toBarPercent(*percent);
    // Red comes first because a run from 12 to 4 passes 10 and then 5, and the later colour must
    // win; green yields to both, since the takes follow the purchase.
    if (taken && takesLandedOn(redLevel, takenFrom, stored.BottleCount))
        display.BarColour = clRed;
    else if (taken && takesLandedOn(yellowLevel, takenFrom, stored.BottleCount))
        display.BarColour = clYellow;
    else if (bought)
        display.BarColour = clGreen;
    return display;
}

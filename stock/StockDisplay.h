#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour clGreen{0, 128, 0};
inline constexpr Colour clYellow{255, 255, 0};
inline constexpr Colour clRed{255, 0, 0};

// What the window changes after a stock operation. An absent item stays as it is on screen.
struct StockDisplay {
    std::optional<std::string> LabelText;
    std::optional<std::int32_t> BarPercent;
    std::optional<Colour> BarColour;
    bool LastCrateAlert = false;
    // Set when the operation stopped early; the items set before that point still apply.
    std::optional<std::string> Failure;
};

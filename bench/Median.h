#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The middle value; the lower of the two middle ones for an even count. Empty gives 0.
inline std::int64_t median(std::vector<std::int64_t> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

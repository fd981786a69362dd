#pragma once

#include <cstdint>
#include <ctime>

// Microseconds on the system's real-time clock: the same clock the benchmark script reads when
// it launches a program, so that time spent before main can be told apart from time inside it.
inline std::int64_t wallClockMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1'000;
}

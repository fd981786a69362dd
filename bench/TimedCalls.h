#pragma once

#include "WallClock.h"

#include <cstdint>

// Time spent in a function of the program while it runs as usual. The benchmark links the
// program's libraries with the linker's --wrap option, so that the program's own calls pass
// through a timing wrapper and the window code stays as it is.
struct TimedCall {
    int calls = 0;
    std::int64_t firstStartUs = 0;
    std::int64_t lastEndUs = 0;
    std::int64_t totalUs = 0;
};

// -1 when the program never made the call, so that a renamed function shows in the figures.
inline long long totalOrMissing(const TimedCall& call) {
    return call.calls > 0 ? static_cast<long long>(call.totalUs) : -1;
}

// Runs the call and adds its time to the record, also when it throws.
template <typename Call> decltype(auto) timed(TimedCall& record, Call&& call) {
    struct Stopwatch {
        TimedCall& record;
        std::int64_t startUs = wallClockMicroseconds();
        ~Stopwatch() {
            record.lastEndUs = wallClockMicroseconds();
            record.totalUs += record.lastEndUs - startUs;
        }
    } stopwatch{record};
    if (record.calls++ == 0)
        record.firstStartUs = stopwatch.startUs;
    return call();
}

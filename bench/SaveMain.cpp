// Times SaveStock, flushes to the disk included, in the current directory.
#include "Median.h"
#include "stock/StockFile.h"
#include "stock/StockIoError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    const int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    StockState state{19, 20};

    std::vector<std::int64_t> durationsUs;
    durationsUs.reserve(static_cast<std::size_t>(saves));
    for (int save = 0; save < saves; ++save) {
        // A different count each time, so that every save has something new to write.
        state.BottleCount = save % 20;
        const auto start = std::chrono::steady_clock::now();
        try {
            SaveStock(state);
        } catch (const StockIoError& error) {
            std::fprintf(stderr, "SaveStock failed: %s\n", error.what());
            return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        durationsUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    }
    const auto [fastest, slowest] = std::minmax_element(durationsUs.begin(), durationsUs.end());
    std::printf("saves=%d save_median_us=%lld save_min_us=%lld save_max_us=%lld\n", saves,
                static_cast<long long>(median(durationsUs)), static_cast<long long>(*fastest),
                static_cast<long long>(*slowest));
    return 0;
}

#include "runtime/core/std/timing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace {

/// Times in microseconds.
struct Counter {
    long long total = 0;
    long long longest = 0;
    long long count = 0;

    double average() const noexcept { return count == 0 ? 0 : static_cast<double>(total) / static_cast<double>(count); }
};
using Counters = std::array<Counter, kZeltTimingSlots>;

constinit std::mutex counters_mutex;
constinit Counters sleeps;
constinit Counters stopwatches;

void record(Counters& counters, std::size_t slot, zelt_time_point::duration elapsed) {
    if (slot >= counters.size())
        return;
    const long long microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    const std::lock_guard guard(counters_mutex);
    Counter& counter = counters[slot];
    counter.total += microseconds;
    counter.longest = std::max(counter.longest, microseconds);
    ++counter.count;
}

Counters snapshot(const Counters& counters) {
    const std::lock_guard guard(counters_mutex);
    return counters;
}

}  // namespace

void zelt_timed_sleep(std::chrono::microseconds duration, std::size_t slot) {
    const zelt_time_point start = zelt_gettimeofday();
    std::this_thread::sleep_for(duration);
    record(sleeps, slot, zelt_gettimeofday() - start);
}

void zelt_stopwatch_stop(zelt_time_point start, std::size_t slot) {
    zelt_stopwatch_lap(start, slot);
}

void zelt_stopwatch_lap(zelt_time_point& start, std::size_t slot) {
    const zelt_time_point now = zelt_gettimeofday();
    record(stopwatches, slot, now - std::exchange(start, now));
}

void zelt_print_sleep_counters() {
    std::puts("USLEEP_STAT ..");
    for (int slot = 0; const Counter& counter : snapshot(sleeps))
        std::printf("USLEEP_STAT[%d]:%lld usec / %lld times (%f)\n", slot++, counter.total, counter.count,
                    counter.average());
}

void zelt_print_stopwatch_counters() {
    std::puts("SW_STAT ..");
    for (int slot = 0; const Counter& counter : snapshot(stopwatches))
        std::printf("SW_STAT[%d]:%lld usec / %lld times (%f, max=%lld)\n", slot++, counter.total, counter.count,
                    counter.average(), counter.longest);
}

#pragma once

// Process-wide counters for finding out where time goes. Any thread may use them.

#include <chrono>
#include <cstddef>

/// A higher slot number is ignored.
inline constexpr std::size_t kZeltTimingSlots = 16;

/// A point to measure from. Setting the system's clock does not move it.
using zelt_time_point = std::chrono::steady_clock::time_point;

inline zelt_time_point zelt_gettimeofday() noexcept {
    return std::chrono::steady_clock::now();
}

/// Sleeps, and counts the time that this really took.
void zelt_timed_sleep(std::chrono::microseconds duration, std::size_t slot);

/// Counts the time since `start`.
void zelt_stopwatch_stop(zelt_time_point start, std::size_t slot);
/// The same, and moves `start` to now.
void zelt_stopwatch_lap(zelt_time_point& start, std::size_t slot);

// One line a slot, on standard output.
void zelt_print_sleep_counters();
void zelt_print_stopwatch_counters();

#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "transport/throughput.h"

namespace _kiv::transport {

enum class UnitSizeType : std::uint8_t { kHeader = 1, kContent = 2 };

/// Chooses the sender's unit sizes by trial: from the minima to the middle of each range, then half-way towards the
/// maxima for as long as the throughput does not fall. The session's event thread owns and drives it.
class KivtThroughputBasedOptimizer {
public:
    /// The span over which the caller measures the performance. A trial is judged after two of them.
    static constexpr std::chrono::microseconds kMeasurementWindow{3'000'000};

    void set_unit_size(std::uint32_t minimum, std::uint32_t maximum, UnitSizeType type);
    /// The size to use now; 0 without a range.
    std::uint32_t get_unit_size(UnitSizeType type) const;
    void set_performance(bool valid, double bits_per_second);

    /// The sender now uses `size`. A trial starts once it has named its size of each type.
    void notify_unit_size(std::uint32_t size, UnitSizeType type, Clock::time_point now = Clock::now());
    /// Judges the running trial when it is due; true when the sizes to use were decided anew.
    bool perform_usize_evt(Clock::time_point now = Clock::now());

private:
    struct Unit {
        std::uint32_t middle() const noexcept;
        std::uint32_t step_from(std::uint32_t measured) const noexcept;

        bool enabled = false;
        bool takes_part = false;
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        std::uint32_t size = 0;
        std::uint32_t notified = 0;   ///< What the sender uses in this trial.
        std::uint32_t indicator = 0;  ///< What it used in the best trial so far.
    };

    Unit& unit_of(UnitSizeType type);
    void require_participant() const;
    bool has_indicator() const;
    void accept(std::uint32_t header_size, std::uint32_t content_size, bool first);

    mutable std::mutex mutex_;
    Unit header_;
    Unit content_;
    double performance_ = 0;
    bool performance_valid_ = false;
    double indicator_value_ = 0;
    bool measuring_ = false;
    Clock::time_point measure_start_;
};

}  // namespace _kiv::transport

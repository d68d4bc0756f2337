#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "product/services/statistics_recorder.h"

namespace _kiv::transport {

struct SampleTime {
    std::tm local{};
    std::int32_t usec = 0;
    std::chrono::microseconds elapsed{0};  ///< Since the previous sample; 0 for the first.
};

/// Receives the samples of a connection, on the thread that polls its recorder.
template <class Statistics>
class StatisticsListener : public util::KivuStatisticsListener {
public:
    /// Where the statistics go.
    virtual std::string get_path() const = 0;
    /// True to switch recording on. The first sample comes either way.
    virtual bool setup(const util::KivuStatisticsRecorderParameters& parameters, const std::string& description) = 0;
    /// The samples hold totals only: deltas and the state of the link are computed on a copy, by those who want them.
    virtual void on_statistics(const SampleTime& time, const Statistics& current, const Statistics& previous,
                               bool force) = 0;
};

}  // namespace _kiv::transport

#pragma once

#include <typeinfo>
#include <vector>

#include "transport/statistics/statistics_file.h"

namespace _kiv::transport {

/// A sample that is held back, to be written with others.
template <class Statistics>
struct StatisticsCache {
    SampleTime time;
    Statistics statistics;
};

/// Writes each sample as a row of the transport's statistics file. Rows that are still held back at the end are lost
/// unless the last sample is forced. For `Traits` see `StatisticsRecorder`.
template <class Traits>
class StatisticsDefaultListener final : public StatisticsListener<typename Traits::Statistics>,
                                        public ipc::RefusesTransfer<Traits::kDefaultListenerName> {
public:
    using Statistics = typename Traits::Statistics;

    std::string get_path() const override { return file_.path(); }

    bool setup(const util::KivuStatisticsRecorderParameters& parameters, const std::string& description) override {
        using Defaults = util::KivuStatisticsRecorderDefaultParameters;
        if (typeid(parameters) != typeid(Defaults))
            return false;
        const auto& defaults = static_cast<const Defaults&>(parameters);
        if (!defaults.is_transport_stat_log_enabled())
            return false;
        flush_count_ = defaults.get_transport_stat_flush_count();
        return file_.open(Traits::kFile, defaults, description);
    }

    void on_statistics(const SampleTime& time, const Statistics& current, const Statistics& previous,
                       bool force) override {
        Statistics sample = current;
        sample.compute_deltas(previous);
        Traits::sample_link(sample);

        if (force || cache_.size() >= flush_count_)
            flush();
        if (force || flush_count_ == 0)
            write_row(time, sample);
        else
            cache_.push_back({time, sample});
    }

    void flush() {
        for (const auto& entry : cache_)
            write_row(entry.time, entry.statistics);
        discard_cache();
    }
    void discard_cache() noexcept { cache_.clear(); }

    void close() noexcept {
        file_.close();
        flush_count_ = 0;
        discard_cache();
    }

private:
    void write_row(const SampleTime& time, const Statistics& sample) const {
        file_.write_row(time, sample, Traits::link_columns(sample));
    }

    StatisticsFile file_;
    std::uint32_t flush_count_ = 0;
    std::vector<StatisticsCache<Statistics>> cache_;
};

}  // namespace _kiv::transport

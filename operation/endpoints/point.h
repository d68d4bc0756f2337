#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>

#include "product/services/statistics_recorder.h"
#include "protocol/base/reason.h"

namespace _kiv::node {

/// Goes with a request to stop or abort, and is passed on to the driver.
class KivnAbortOptions {
public:
    std::uint32_t get_flag() const noexcept { return flag_; }
    void set_flag(std::uint32_t flag) noexcept { flag_ = flag; }

private:
    std::uint32_t flag_ = 0;
};

/// What a point prints for an investigation. Each kind of point has its own kind.
class KivnPointStatistics {
public:
    virtual ~KivnPointStatistics() = default;

    /// To standard output.
    virtual void print() const {}
};

/// Runs one operation with its drivers: by `run`, or by `prepare`, `poll` and `finish`, all on its owner's thread. Any
/// thread may abort or stop it.
class KivnPoint {
public:
    using Reason = proto::Reason;

    KivnPoint() = default;
    KivnPoint(const KivnPoint&) = delete;
    KivnPoint& operator=(const KivnPoint&) = delete;
    virtual ~KivnPoint() = default;

    virtual std::uint16_t get_opseq() const = 0;

    /// Returns when the operation has ended, however it ended. The outcome is `get_result_reason`.
    virtual void run() = 0;
    /// Starts the operation and returns.
    virtual void prepare() = 0;
    /// Does the periodic work without waiting, and tells whether the operation still runs.
    virtual bool poll() = 0;
    /// Waits for a prepared operation to end, and closes it.
    virtual void finish() = 0;
    virtual Reason get_result_reason() const = 0;

    /// Aborts the operation, waits for its end and closes it.
    virtual void stop(Reason reason, KivnAbortOptions options = {}) = 0;
    /// Only tells the operation to end.
    virtual void abort(Reason reason, KivnAbortOptions options = {}) = 0;
    /// For a cause that is met again and again, such as a stored signal: only the first call aborts.
    void abort_once(Reason reason);

    /// Keeps a copy.
    void set_statistics_parameters(const util::KivuStatisticsRecorderParameters& parameters);
    /// `statistics` is of the point's own kind.
    virtual void collect_statistics(KivnPointStatistics& /*statistics*/) const {}
    virtual void report_statistics() const {}

    /// Counted from the point's creation; a negative limit is none.
    void set_runtime_limit(std::chrono::seconds limit);
    /// A local time, which takes the limit's place for as long as it is set.
    void set_run_until(std::optional<std::tm> time) noexcept { run_until_ = time; }
    /// Stops the point when its time is up. For the owner to call between polls.
    void check_run_until();

    /// The point's own reason for ending, of which the first that is not 0 stays.
    void set_local_reason(Reason reason) noexcept;
    Reason get_local_reason() const noexcept { return local_reason_; }

protected:
    /// True, once, when the time is up. For a loop of the point's own, which can abort but not stop.
    bool take_expiry();

    /// Collects and prints when the investigation log is on, and tells whether it is. Failures are only logged.
    bool print_statistics(KivnPointStatistics& statistics) const noexcept;

    const util::KivuStatisticsRecorderParameters* get_statistics_parameters() const noexcept {
        return statistics_parameters_.get();
    }
    std::time_t get_start_time() const noexcept { return start_time_; }
    std::chrono::microseconds get_elapsed() const noexcept;

private:
    bool take_calendar_expiry();

    const std::time_t start_time_ = std::time(nullptr);
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::unique_ptr<util::KivuStatisticsRecorderParameters> statistics_parameters_;
    std::atomic<Reason> local_reason_ = reason::kNone;
    std::atomic<bool> aborted_once_ = false;

    std::optional<std::chrono::microseconds> runtime_limit_;
    std::optional<std::tm> run_until_;
    std::time_t last_checked_ = 0;
};

}  // namespace _kiv::node

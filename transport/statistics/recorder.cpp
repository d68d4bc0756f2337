#include "transport/statistics/recorder.h"

#include <sys/time.h>

#include "runtime/core/std/local_time.h"

namespace _kiv::transport {

using std::chrono::microseconds;

void TransportRecorder::start_recording(std::chrono::seconds interval,
                                        const util::KivuStatisticsRecorderParameters& parameters) {
    interval_ = interval;
    enabled_ = attach_listener(parameters);
    take_sample(time_of_sample(microseconds(0)), false);
}

TransportRecorder::Result TransportRecorder::record(bool force) {
    const Clock::time_point now = Clock::now();
    const microseconds elapsed = time_between(last_time_, now);
    const bool due = elapsed >= interval_;
    if (!enabled_ || !(due || force))
        return {.recording = enabled_, .time_left = due ? interval_ : interval_ - elapsed};

    take_sample(time_of_sample(elapsed), force);
    last_time_ = now;
    return {.recording = true, .sampled = true, .time_left = interval_};
}

void TransportRecorder::reset() noexcept {
    detach_listener();
    interval_ = {};
    enabled_ = false;
}

SampleTime TransportRecorder::time_of_sample(microseconds elapsed) const {
    timeval now{};
    gettimeofday(&now, nullptr);
    const std::optional<std::tm> local = zelt_localtime(now.tv_sec);
    if (!local)
        throw zelt::_rt::ZeltStdException(source_, zelt::_rt::ErrorCode{});
    return {*local, static_cast<std::int32_t>(now.tv_usec), elapsed};
}

}  // namespace _kiv::transport

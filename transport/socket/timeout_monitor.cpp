#include "transport/socket/timeout_monitor.h"

#include <utility>

#include "runtime/core/std/log.h"

namespace _kiv::transport {

TimeoutMonitor::TimeoutMonitor(const SocketBackend& backend, int socket) : backend_(backend) {
    if (backend.progress)
        progress_mark_ = backend.progress(socket).value_or(0);
}

std::optional<TimeoutMonitor::Stall> TimeoutMonitor::update_timeout_monitor(const CallResult& result, const char* name,
                                                                            Clock::time_point began) {
    const std::lock_guard lock(mutex_);
    if (result.would_block() && !has_progressed(result.socket)) {
        if (!stall_)
            stall_ = Stall{began};
        if (++stall_->count == 2 && !quiet_)
            zelt_log_debug(backend_.source,
                           "A transport timeout monitor was setup (sock=%d, %s). Monitoring the timeout ...",
                           result.socket, name);
        return stall_;
    }

    if (stall_ && stall_->count >= 2 && !quiet_)
        zelt_log_debug(backend_.source, "A transport timeout monitor becomes disabled (sock=%d, ret=%d, errno=%d, %s).",
                       result.socket, static_cast<int>(result.count), result.error, name);
    stall_.reset();
    return std::nullopt;
}

bool TimeoutMonitor::has_progressed(int socket) {
    const auto progress = backend_.progress ? backend_.progress(socket) : std::nullopt;
    return progress && std::exchange(progress_mark_, *progress) != *progress;
}

}  // namespace _kiv::transport

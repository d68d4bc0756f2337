#include "protocol/session/channel/pause_handler.h"

#include "protocol/session/hosts.h"
#include "runtime/core/std/log.h"
#include "transport/end_point.h"

namespace _kiv::proto {
namespace {

using msg::KivpNopMessage;
using msg::MessageLevel;
using std::chrono::seconds;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionPauseHandler";

constexpr int kKeepAlivesPerTimeout = 16;
constexpr seconds kIntervalOfShortTimeout{3};

constexpr seconds keep_alive_interval(seconds transport_timeout) noexcept {
    const seconds interval = transport_timeout / kKeepAlivesPerTimeout;
    return interval > seconds(0) ? interval : kIntervalOfShortTimeout;
}

}  // namespace

KeepAliveTimer::Outcome KeepAliveTimer::check(seconds transport_timeout, Clock::time_point now) {
    const seconds interval = keep_alive_interval(transport_timeout);
    const bool had_traffic = now - std::exchange(last_check_, now) > interval;
    if (!idle_since_) {
        idle_since_ = now;
        return Outcome::kWaiting;
    }
    if (!had_traffic && now - *idle_since_ < interval)
        return Outcome::kWaiting;
    idle_since_.reset();
    return had_traffic ? Outcome::kReset : Outcome::kDue;
}

void KivpSessionPauseHandler::set_end_point(transport::KivtEndPoint* end_point) {
    const std::lock_guard lock(mutex_);
    end_point_ = end_point;
}

bool KivpSessionPauseHandler::is_paused_locally() const {
    const std::lock_guard lock(mutex_);
    return paused_locally_;
}

bool KivpSessionPauseHandler::is_paused_by_either_side() const {
    const std::lock_guard lock(mutex_);
    return is_paused();
}

void KivpSessionPauseHandler::pause(PauseSide side) {
    const std::lock_guard lock(mutex_);
    const bool was_paused = is_paused();
    if (side == PauseSide::kLocal) {
        if (paused_locally_)
            throw ZeltIllegalStateException(kSource);
        announce(KivpNopMessage::kPause, pause_nop_, unpause_nop_);
        paused_locally_ = true;
        zelt_log_debug(kSource, "pause local (%u).", 1U);
    } else {
        ++remote_pauses_;
        zelt_log_debug(kSource, "pause remote (%u).", remote_pauses_);
    }
    update_monitoring(was_paused);
}

void KivpSessionPauseHandler::unpause(PauseSide side) {
    const std::lock_guard lock(mutex_);
    const bool was_paused = is_paused();
    if (side == PauseSide::kLocal) {
        if (!paused_locally_)
            throw ZeltIllegalStateException(kSource);
        announce(KivpNopMessage::kResume, unpause_nop_, pause_nop_);
        paused_locally_ = false;
        zelt_log_debug(kSource, "unpause local (%u).", 0U);
    } else if (remote_pauses_ != 0) {
        --remote_pauses_;
        zelt_log_debug(kSource, "unpause remote (%u).", remote_pauses_);
    }
    update_monitoring(was_paused);
}

void KivpSessionPauseHandler::announce(std::uint8_t flag, Nop& pending, Nop& opposite) {
    // The peer counts these, so none may be lost: with one of each still waiting, the new one cancels its opposite.
    if (pending) {
        opposite.reset();
        return;
    }
    pending = KivpNopMessage::create(MessageLevel::kOperation);
    pending->set_flags(flag);
    host_.wake_sender();
}

void KivpSessionPauseHandler::update_monitoring(bool was_paused) {
    if (end_point_ && is_paused() != was_paused)
        end_point_->set_timeout_monitor_sending(!is_paused());
}

void KivpSessionPauseHandler::check_transport_idling(seconds transport_timeout, KeepAliveTimer::Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (!is_paused())
        return;
    switch (keep_alive_timer_.check(transport_timeout, now)) {
    case KeepAliveTimer::Outcome::kWaiting: break;
    case KeepAliveTimer::Outcome::kReset: zelt_log_debug(kSource, "transport_idling nop_for_keepalive_reset."); break;
    case KeepAliveTimer::Outcome::kDue:
        keep_alive_nop_ = KivpNopMessage::create(MessageLevel::kSession);
        zelt_log_debug(kSource, "transport_idling keepalive_set.");
        host_.wake_sender();
    }
}

KivpSessionPauseHandler::Nop KivpSessionPauseHandler::take_next_nop() {
    const std::lock_guard lock(mutex_);
    return std::move(pause_nop_ ? pause_nop_ : unpause_nop_ ? unpause_nop_ : keep_alive_nop_);
}

}  // namespace _kiv::proto

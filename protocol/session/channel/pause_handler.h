#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "protocol/messages/session/nop.h"

namespace _kiv::transport {
class KivtEndPoint;
}

namespace _kiv::proto {

class SessionHost;

/// Says when an idle sender owes its peer a sign of life. It is asked in idle rounds only, so a long gap between two
/// checks means that there was traffic.
class KeepAliveTimer {
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome { kWaiting, kReset, kDue };

    Outcome check(std::chrono::seconds transport_timeout, Clock::time_point now);

private:
    std::optional<Clock::time_point> idle_since_;
    Clock::time_point last_check_;
};

enum class PauseSide { kRemote, kLocal };

/// Counts the pauses of both sides and makes the NOPs that announce ours. While either side pauses, a send may stall
/// and an idle transport is kept alive. The session handler owns it. Any thread may call it, under any lock.
class KivpSessionPauseHandler {
public:
    /// The host is woken for each NOP that becomes ready, and is not used before that.
    explicit KivpSessionPauseHandler(SessionHost& host) noexcept : host_(host) {}

    /// The primary channel's, or null.
    void set_end_point(transport::KivtEndPoint* end_point);

    bool is_paused_locally() const;
    bool is_paused_by_either_side() const;
    // Local ones must alternate, or they throw `ZeltIllegalStateException`. Remote ones nest.
    void pause(PauseSide side);
    void unpause(PauseSide side);

    /// For a sender that has nothing to send.
    void check_transport_idling(std::chrono::seconds transport_timeout,
                                KeepAliveTimer::Clock::time_point now = KeepAliveTimer::Clock::now());
    /// A pause first, then an unpause, then a keep-alive; null when none is pending.
    msg::MessageRef<msg::KivpNopMessage> take_next_nop();

private:
    using Nop = msg::MessageRef<msg::KivpNopMessage>;

    bool is_paused() const noexcept { return paused_locally_ || remote_pauses_ != 0; }
    void announce(std::uint8_t flag, Nop& pending, Nop& opposite);
    void update_monitoring(bool was_paused);

    SessionHost& host_;
    mutable std::mutex mutex_;
    transport::KivtEndPoint* end_point_ = nullptr;
    bool paused_locally_ = false;
    std::uint32_t remote_pauses_ = 0;
    KeepAliveTimer keep_alive_timer_;
    Nop pause_nop_;
    Nop unpause_nop_;
    Nop keep_alive_nop_;
};

}  // namespace _kiv::proto

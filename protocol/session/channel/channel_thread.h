#pragma once

#include "protocol/filters/session_thread.h"
#include "protocol/session/channel/channel.h"

namespace _kiv::proto {

/// Base of the two threads that use a channel's end point. Whatever one of them fails with ends the session.
class ChannelThread : public filter::SessionThread {
public:
    void run() final;

protected:
    /// The channel has its end point or its loopback peer, and keeps it.
    ChannelThread(const Names& names, ChannelHost& host, KivpSessionChannel& channel);

    virtual void run_loop() = 0;
    /// Tells the neighbours, however the loop ended.
    virtual void finish_run() noexcept = 0;
    /// Before a failure of the transport is reported.
    virtual void await_last_word() noexcept {}
    virtual void notify_transport_unavailable(Reason reason) noexcept { host_.on_transport_failure(reason); }

    /// Tells the session, then the peer; a transport that has failed is closed instead. Then it ends the channels
    /// that are bonded with this one.
    void fail(Reason reason) noexcept;

    ChannelHost& host_;
    KivpSessionChannel& channel_;
    transport::KivtEndPoint& end_point_;
    /// Null when nobody listens, and on a loopback.
    interaction::listener::KivpMessageEventListener* const listener_;

private:
    bool is_expected_when_bonded(Reason reason) noexcept;
    void close_end_point() noexcept;
};

/// Sends the session-level signal, and tells the session that it went out. A failure is only logged.
void send_abort_signal(zelt::_rt::Origin origin, transport::KivtEndPoint& end_point, ChannelHost& host,
                       Reason reason) noexcept;

}  // namespace _kiv::proto

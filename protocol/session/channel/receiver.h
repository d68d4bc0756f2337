#pragma once

#include <atomic>

#include "protocol/filters/links.h"
#include "protocol/session/channel/channel_thread.h"
#include "runtime/core/wakeup.h"

namespace _kiv::proto {

/// Reads a channel's messages and pushes each to the first receiving stage, or to the session. It ends when the
/// transport may close, at a stop, or when it or a stage has failed; a read that is blocked ends with the transport.
class KivpSessionReceiver final : public ChannelThread, public filter::StageFailureHandler {
public:
    KivpSessionReceiver(ChannelHost& host, KivpSessionChannel& channel, filter::MessageSink& sink);
    ~KivpSessionReceiver() override { teardown(); }

    /// Before the start.
    void set_sink(filter::MessageSink& sink) noexcept { sink_ = &sink; }

    void on_run_failed(Reason reason) noexcept override;
    void wake() noexcept override { wakeup_.notify(); }

private:
    void run_loop() override;
    void finish_run() noexcept override;

    bool should_end();
    transport::Received receive();
    void route(msg::MessageRef<> message);
    void wait_on_eos();

    filter::MessageSink* sink_;
    std::atomic<bool> failed_ = false;
    zelt::Wakeup wakeup_;
};

}  // namespace _kiv::proto

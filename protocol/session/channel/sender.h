#pragma once

#include <vector>

#include "protocol/filters/links.h"
#include "protocol/filters/throughput_meter.h"
#include "protocol/session/channel/channel_thread.h"
#include "protocol/session/channel/pause_handler.h"

namespace _kiv::proto {

/// Takes messages from the last sending stage, or from the session, writes them to a channel's end point and reports
/// each as sent or failed. It ends when its source has finished, or at the stop mark.
class KivpSessionSender final : public ChannelThread {
public:
    /// The receiver is woken at the end, since the transport may close then.
    KivpSessionSender(ChannelHost& host, KivpSessionChannel& channel, filter::MessageSource& source,
                      filter::SessionThread& receiver);
    ~KivpSessionSender() override { teardown(); }

    /// Before the start.
    void set_source(filter::MessageSource& source) noexcept { upstream_ = &source; }
    /// Bits per second of the writing of data chunks.
    float get_throughput() const noexcept { return meter_.get_throughput(); }

    void wake() noexcept override { upstream_->wake_taker(); }

private:
    void await_last_word() noexcept override;
    void run_loop() override;
    void finish_run() noexcept override;
    void notify_transport_unavailable(Reason reason) noexcept override;

    bool send_next_msgs();
    void check_transport_idling();
    void place_keep_alive(msg::MessageRef<>& slot);
    void write(const msg::MessageRef<>& outer);
    /// Flushes the end point, and reports what it has sent.
    void flush_written();
    void report_sent(msg::KivpMessage& message);
    /// Reports the written messages from `first` on as failed, and forgets them all.
    void fail_written(std::size_t first) noexcept;
    void notify_send_failed(msg::KivpMessage& message) noexcept;
    void set_sender_finished() noexcept;

    filter::MessageSource* upstream_;
    filter::SessionThread& receiver_;
    filter::ThroughputMeter meter_;
    // Each bonded channel keeps its own transport alive, with NOPs that have no number.
    KeepAliveTimer keep_alive_timer_;
    msg::MessageRef<> keep_alive_;
    /// What has been written to the end point since its last flush: the messages that the session handed over.
    std::vector<msg::MessageRef<>> written_;
};

}  // namespace _kiv::proto

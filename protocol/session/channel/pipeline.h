#pragma once

#include <optional>
#include <vector>

#include "protocol/filters/stage/receive_stages.h"
#include "protocol/filters/stage/send_stages.h"
#include "protocol/session/channel/receiver.h"
#include "protocol/session/channel/sender.h"

namespace _kiv::proto {

/// The session as the first thread of the outgoing chain, and the last of the incoming one, see it.
class SessionLink final : public filter::MessageSource, public filter::MessageSink {
public:
    SessionLink(ChannelHost& host, transport::KivtEndPoint& end_point) noexcept : host_(host), end_point_(end_point) {}

    void take_queued_msgs(msg::MessageSlots& slots) override;
    void wait_for_queued_msg(std::chrono::microseconds longest) override { host_.wait_for_op(longest); }
    void wake_taker() noexcept override { host_.wake_sender(); }
    bool is_source_finished() override { return host_.can_close_transport(); }

    void push_msg(msg::MessageRef<> message) override { host_.notify_msg(*message); }
    void end_input() noexcept override;

private:
    ChannelHost& host_;
    transport::KivtEndPoint& end_point_;
};

/// The threads of one channel, linked as the session's properties say. The channel owns it.
class ChannelPipeline {
public:
    /// The filters are both there or both null. On a loopback there are no stages.
    ChannelPipeline(ChannelHost& host, KivpSessionChannel& channel,
                    msg::filter::KivpMessageEncryptionFilter* encryption,
                    msg::filter::KivpMessageDecryptionFilter* decryption);
    ~ChannelPipeline() { teardown(); }

    /// Before the start: these take the session's place at the ends of the two chains.
    void set_chbond_filter(filter::MessageSource& source, filter::MessageSink& sink);
    void log_setup() const;

    void start();
    void stop();
    void terminate();
    /// Skips the calling thread.
    void join();
    /// Ends the threads that still run, and closes the transport to do so.
    void teardown();

    bool is_sending() const noexcept { return sender_.is_running(); }
    bool has_encryption() const noexcept { return encrypter_.has_value(); }
    bool has_compression() const noexcept { return compressor_.has_value(); }
    FilterRates get_filter_rates() const noexcept;
    void on_run_failed(Reason reason) noexcept { receiver_.on_run_failed(reason); }

private:
    void for_each_thread(void (filter::SessionThread::*step)());

    transport::KivtEndPoint& end_point_;
    SessionLink session_;
    KivpSessionReceiver receiver_;
    KivpSessionSender sender_;
    std::optional<filter::KivpSessionCompressor> compressor_;
    std::optional<filter::KivpSessionEncrypter> encrypter_;
    std::optional<filter::KivpSessionDecrypter> decrypter_;
    std::optional<filter::KivpSessionDecompressor> decompressor_;
    // Each from the session's side to the transport's.
    std::vector<filter::SessionThread*> outgoing_;
    std::vector<filter::SessionThread*> incoming_;
};

}  // namespace _kiv::proto

#pragma once

#include "protocol/filters/envelope/compression_filters.h"
#include "protocol/filters/envelope/security_filters.h"
#include "protocol/filters/stage/stage.h"
#include "protocol/filters/throughput_meter.h"

namespace _kiv::proto::filter {

/// Takes messages from its source and queues them, wrapped or as they are, for the thread whose source it is.
class SendStage : public Stage, public MessageSource {
public:
    /// Before the start.
    void set_source(MessageSource& upstream) noexcept { upstream_ = &upstream; }
    /// Bits per second of the work on data chunks.
    float get_throughput() const noexcept { return meter_.get_throughput(); }

    /// One message at most.
    void take_queued_msgs(msg::MessageSlots& slots) final;
    void wait_for_queued_msg(std::chrono::microseconds longest) final { queue_.wait_for_msg(longest); }
    void wake_taker() noexcept final { queue_.wake(); }
    bool is_source_finished() final { return is_run_done() && queue_.get_count() == 0; }
    void clear_queued_msgs() final;
    void wake() noexcept final;

protected:
    SendStage(const Names& names, MessageSource& upstream, StageFailureHandler& failure_handler) noexcept
        : Stage(names, failure_handler), upstream_(&upstream) {}

    virtual bool wraps(msg::MessageKind kind) const = 0;
    /// The envelope of a prepared message.
    virtual msg::MessageRef<> wrap(msg::KivpMessage& message) = 0;

private:
    void run_loop() final;
    void finish_run() noexcept final { queue_.wake(); }
    bool pass_next_msgs();
    void pass(msg::MessageRef<> message);

    MessageSource* upstream_;
    ThroughputMeter meter_;
};

class KivpSessionCompressor final : public SendStage {
public:
    KivpSessionCompressor(MessageSource& upstream, StageFailureHandler& failure_handler, StageFlags flags,
                          std::uint16_t level_code);
    ~KivpSessionCompressor() override { teardown(); }

private:
    bool wraps(msg::MessageKind kind) const override { return flags_.selects(kind); }
    msg::MessageRef<> wrap(msg::KivpMessage& message) override;

    StageFlags flags_;
    msg::filter::KivpMessageCompressionFilter filter_;
};

class KivpSessionEncrypter final : public SendStage {
public:
    /// The filter outlives the stage, and has no other user once that runs.
    KivpSessionEncrypter(MessageSource& upstream, StageFailureHandler& failure_handler, StageFlags flags,
                         msg::filter::KivpMessageEncryptionFilter& filter);
    ~KivpSessionEncrypter() override { teardown(); }

private:
    bool wraps(msg::MessageKind kind) const override;
    msg::MessageRef<> wrap(msg::KivpMessage& message) override;

    StageFlags flags_;
    msg::filter::KivpMessageEncryptionFilter& filter_;
};

}  // namespace _kiv::proto::filter

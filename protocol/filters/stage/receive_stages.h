#pragma once

#include <atomic>
#include <cstdint>

#include "auth/interaction/notifications.h"
#include "protocol/filters/envelope/compression_filters.h"
#include "protocol/filters/envelope/security_filters.h"
#include "protocol/filters/stage/stage.h"

namespace _kiv::proto::filter {

/// Queues what is pushed to it, opens one kind of envelope, and hands every message on to its sink in order.
class ReceiveStage : public Stage, public MessageSink, public msg::filter::KivpMessageIOFilterCallback {
public:
    struct Links {
        MessageSink& downstream;
        StageFailureHandler& failure_handler;
        /// Hears of each message that comes out of an envelope. May be null.
        interaction::listener::KivpMessageEventListener* listener = nullptr;
    };

    /// Before the start.
    void set_sink(MessageSink& downstream) noexcept { downstream_ = &downstream; }

    void push_msg(msg::MessageRef<> message) final;
    void wait_until_delivered() final;
    void end_input() noexcept final;
    bool is_app_finished() final;
    void wake() noexcept final;

protected:
    ReceiveStage(const Names& names, const Links& links) noexcept;

    /// The message inside an envelope of the kind that the stage opens.
    virtual msg::MessageRef<> rebuild_msg(msg::KivpMessage& envelope) = 0;
    /// Throws for any other message that must not be handed on.
    virtual void check_unopened(const msg::KivpMessage& message) const = 0;

    struct Complaints {
        const char* empty;
        const char* unknown_kind;
    };
    msg::MessageRef<> read_inner_msg(msg::filter::InnerMessageReader& reader, const Complaints& complaints) const;
    const MessageSink& downstream() const noexcept { return *downstream_; }

private:
    void run_loop() final;
    void finish_run() noexcept final;
    void deliver(msg::MessageRef<> message);

    MessageSink* downstream_;
    interaction::listener::KivpMessageEventListener* listener_;
    std::atomic<bool> input_ended_ = false;
    /// The messages in the queue, and the one in hand.
    std::atomic<std::size_t> undelivered_ = 0;
    zelt::Wakeup delivered_;
};

/// Refuses a message in the clear when its kind should have been encrypted.
class KivpSessionDecrypter final : public ReceiveStage {
public:
    /// The filter outlives the stage, and has no other user once that runs.
    KivpSessionDecrypter(const Links& links, StageFlags flags, msg::filter::KivpMessageDecryptionFilter& filter);
    ~KivpSessionDecrypter() override;

    bool opens(msg::MessageKind envelope) const noexcept override { return envelope == msg::MessageKind::kSecure; }

private:
    msg::MessageRef<> rebuild_msg(msg::KivpMessage& envelope) override;
    void check_unopened(const msg::KivpMessage& message) const override;

    StageFlags flags_;
    msg::filter::KivpMessageDecryptionFilter& filter_;
};

class KivpSessionDecompressor final : public ReceiveStage {
public:
    /// No message may inflate to more than `size_limit` bytes, unless that is 0.
    KivpSessionDecompressor(const Links& links, std::uint64_t size_limit);
    ~KivpSessionDecompressor() override { teardown(); }

    bool opens(msg::MessageKind envelope) const noexcept override { return envelope == msg::MessageKind::kCompressed; }

private:
    msg::MessageRef<> rebuild_msg(msg::KivpMessage& envelope) override;
    void check_unopened(const msg::KivpMessage& message) const override;

    msg::filter::KivpMessageDecompressionFilter filter_;
};

}  // namespace _kiv::proto::filter

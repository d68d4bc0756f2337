#pragma once

#include "protocol/filters/links.h"
#include "protocol/filters/message_queue.h"
#include "protocol/filters/session_thread.h"

namespace _kiv::proto::filter {

/// The kinds of message that a negotiation has chosen for encryption, or for compression.
struct StageFlags {
    bool header = false;   ///< Everything but content.
    bool content = false;  ///< Data chunks and text blocks.

    constexpr bool any() const noexcept { return header || content; }
    constexpr bool selects(msg::MessageKind kind) const noexcept {
        return kind == msg::MessageKind::kDataChunk || kind == msg::MessageKind::kTextBlock ? content : header;
    }
};

/// A thread with a queue, between a channel's session side and its transport side. The channel owns it and links it
/// before it starts. Whatever it fails with ends the session.
class Stage : public SessionThread {
public:
    void run() final;

protected:
    Stage(const Names& names, StageFailureHandler& failure_handler) noexcept
        : SessionThread(names), failure_handler_(failure_handler) {}

    /// Returns at the stop mark, or when the upstream has finished and the queue is empty.
    virtual void run_loop() = 0;
    /// Tells the neighbours, however the loop ended.
    virtual void finish_run() noexcept = 0;

    /// Waits for room in the queue. Drops the message when the stage is stopped first or the queue was cleared.
    void enqueue(msg::MessageRef<> message);

    KivpFilterMessageQueue queue_;

private:
    StageFailureHandler& failure_handler_;
};

}  // namespace _kiv::proto::filter

#pragma once

// How the threads of a channel see their neighbours. Outgoing messages are pulled and incoming ones pushed:
//
//     session -> [compressor] -> [encrypter] -> sender -> end point
//     session <- [decompressor] <- [decrypter] <- receiver <- end point

#include <chrono>

#include "protocol/base/reason.h"
#include "protocol/messages/message_slots.h"

namespace _kiv::proto::filter {

/// Where one thread takes its outgoing messages from.
class MessageSource {
public:
    virtual ~MessageSource() = default;

    /// Fills slots, which come empty, without waiting.
    virtual void take_queued_msgs(msg::MessageSlots& slots) = 0;
    /// Returns as soon as there may be a message or the source may have finished.
    virtual void wait_for_queued_msg(std::chrono::microseconds longest) = 0;
    /// Ends the current or the next such wait. Any thread may call it.
    virtual void wake_taker() noexcept = 0;
    /// Its last message has been taken.
    virtual bool is_source_finished() = 0;
    /// Nothing can be sent any more: drops what waits here and upstream, and all that follows.
    virtual void clear_queued_msgs() {}
};

/// Where one thread hands its incoming messages to.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    /// Whether it takes this kind of envelope.
    virtual bool opens(msg::MessageKind /*envelope*/) const noexcept { return false; }
    /// Waits for room. A sink that is stopped or has failed drops the message.
    virtual void push_msg(msg::MessageRef<> message) = 0;
    /// Returns when the session has dealt with all that was pushed, or never will.
    virtual void wait_until_delivered() {}
    /// Nothing more will be pushed. The session hears of it after the last message.
    virtual void end_input() noexcept = 0;
};

/// Ends the session for a stage that cannot go on. Called on the thread of that stage.
class StageFailureHandler {
public:
    virtual ~StageFailureHandler() = default;
    virtual void on_run_failed(Reason reason) noexcept = 0;
};

}  // namespace _kiv::proto::filter

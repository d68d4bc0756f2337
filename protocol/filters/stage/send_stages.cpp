/*
 * Pulls outgoing messages from an upstream source, wraps those the derived class chooses, and
 * queues them for the thread that pulls from this stage in turn. The compressor and the encrypter
 * differ only in what they wrap and in the filter that does it. The end travels downstream: once
 * the upstream has finished and its own queue is empty, the thread returns, and the stage then
 * reports itself finished as a source. Dropping messages travels the other way, up to the first
 * source.
 */
#include "protocol/filters/stage/send_stages.h"

#include <array>

namespace _kiv::proto::filter {
namespace {

using msg::KivpMessage;
using msg::KivpMessageException;
using msg::MessageKind;
using msg::MessageRef;
using msg::MessageSlots;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltRuntimeException;

constexpr SessionThread::Names kCompressor{"_kiv::proto::filter::KivpSessionCompressor",
                                           "Starting a compressor thread was failed. "};
constexpr SessionThread::Names kEncrypter{"_kiv::proto::filter::KivpSessionEncrypter",
                                          "Starting a encrypter thread was failed. "};

/// The order in which a stage queues what it took in one round: the content first.
constexpr std::array kStageOrder = {MessageKind::kDataChunk,       MessageKind::kTextBlock,
                                    MessageKind::kRequest,         MessageKind::kResponse,
                                    MessageKind::kFileRequest,     MessageKind::kFileResponse,
                                    MessageKind::kFileSyncRequest, MessageKind::kFileSyncResponse,
                                    MessageKind::kSignal,          MessageKind::kNop,
                                    MessageKind::kCompressed,      MessageKind::kSecure};

}  // namespace

void SendStage::run_loop() {
    while (!is_marked()) {
        const bool upstream_finished = upstream_->is_source_finished();
        // The upstream's end is not enough: the thread stays until the taker has emptied the
        // queue. Only a mark ends it with messages left.
        if (upstream_finished && queue_.get_count() == 0)
            return;
        // After any work it looks again at once and waits only when the upstream had nothing.
        if (pass_next_msgs())
            continue;
        // A message, the upstream's end and a stop each end the wait: a shorter one would only wake the thread for
        // nothing, and on few cores take the core from the thread that is producing.
        if (upstream_finished)
            queue_.wait_until_empty(kLongestWait);
        else
            upstream_->wait_for_queued_msg(kLongestWait);
    }
}

bool SendStage::pass_next_msgs() {
    MessageSlots slots;
    upstream_->take_queued_msgs(slots);
    if (slots.empty())
        return false;
    // If a signal and a data chunk were taken together, the chunk is queued first. A kind that is
    // not in `kStageOrder` would stay in `slots` and be dropped on return, so a new kind must be
    // added there.
    for (const MessageKind kind : kStageOrder) {
        if (slots[kind])
            pass(std::move(slots[kind]));
    }
    return true;
}

void SendStage::pass(MessageRef<> message) {
    if (message->is_secure())
        throw_internal_error<ZeltRuntimeException>(source());
    // Done before the choice below, so messages that go on unwrapped are prepared as well.
    message->prepare();
    if (!wraps(message->get_kind()))
        return enqueue(std::move(message));

    MessageRef<> envelope;
    // Only the wrapping is measured; time spent in `enqueue` would otherwise count as slow work.
    meter_.measure(*message, [&] { envelope = wrap(*message); });
    enqueue(std::move(envelope));
}

void SendStage::take_queued_msgs(MessageSlots& slots) {
    // An empty queue leaves the slots as they came, which tells the taker that there was nothing.
    if (MessageRef<> message = queue_.pop()) {
        const MessageKind kind = message->get_kind();
        slots[kind] = std::move(message);
    }
}

void SendStage::clear_queued_msgs() {
    // Clearing also closes the queue, so a message that the thread still has in hand cannot be
    // queued behind it.
    queue_.clear();
    upstream_->clear_queued_msgs();
}

void SendStage::wake() noexcept {
    // The thread may be waiting at either place: on the upstream for a message, or on its own
    // queue to be emptied.
    upstream_->wake_taker();
    queue_.wake();
}

KivpSessionCompressor::KivpSessionCompressor(MessageSource& upstream, StageFailureHandler& failure_handler,
                                             StageFlags flags, std::uint16_t level_code)
    : SendStage(kCompressor, upstream, failure_handler), flags_(flags), filter_(level_code) {}

MessageRef<> KivpSessionCompressor::wrap(KivpMessage& message) {
    message.write(filter_);
    // Taking the envelope moves it out of the filter. Null means that the write did not complete
    // one.
    if (MessageRef<> envelope = filter_.take_compressed_msg())
        return envelope;
    throw KivpMessageException(source(), "No message compressed is taken from compression filter.");
}

KivpSessionEncrypter::KivpSessionEncrypter(MessageSource& upstream, StageFailureHandler& failure_handler,
                                           StageFlags flags, msg::filter::KivpMessageEncryptionFilter& filter)
    : SendStage(kEncrypter, upstream, failure_handler), flags_(flags), filter_(filter) {}

bool KivpSessionEncrypter::wraps(MessageKind kind) const {
    // A peer that decrypts accepts a compressed message only inside a secure one.
    return kind == MessageKind::kCompressed || flags_.selects(kind);
}

MessageRef<> KivpSessionEncrypter::wrap(KivpMessage& message) {
    // The peer's filter must open secure messages in the order they are made here, so wrapping and
    // queueing stay on this one thread.
    message.write(filter_);
    if (MessageRef<> envelope = filter_.take_secure_msg())
        return envelope;
    throw KivpMessageException(source(), "No message encrypted is taken from encryption filter.");
}

}  // namespace _kiv::proto::filter

/*
 * Moves incoming messages through a queue to the next sink, opening envelopes on the way. The
 * upstream thread pushes; the stage's own thread pops each message, has the derived class rebuild
 * what an envelope holds or check a message that is none, and pushes the result downstream. The
 * decrypter opens secure messages and the decompressor compressed ones. A count of undelivered
 * messages lets a caller wait until the stage is drained, and the end of input goes down only
 * after the queue.
 */
#include "protocol/filters/stage/receive_stages.h"

#include "protocol/base/transport_exception.h"
#include "protocol/messages/message_factory.h"

namespace _kiv::proto::filter {
namespace {

using interaction::KivpMessageEvent;
using msg::KivpMessage;
using msg::KivpMessageException;
using msg::KivpMessageHeader;
using msg::message_cast;
using msg::MessageKind;
using msg::MessageRef;
using transport::io::KivtIOException;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltIllegalStateException;

constexpr SessionThread::Names kDecrypter{"_kiv::proto::filter::KivpSessionDecrypter",
                                          "Starting a decrypter thread was failed. "};
constexpr SessionThread::Names kDecompressor{"_kiv::proto::filter::KivpSessionDecompressor",
                                             "Starting a decompressor thread was failed. "};

/// The kinds that a running session deals with: neither a greeting nor an envelope.
constexpr bool is_session_traffic(MessageKind kind) noexcept {
    using enum MessageKind;
    return kind != kWelcome && kind != kHello && kind != kCompressed && kind != kSecure && kind != kUnknown;
}

}  // namespace

ReceiveStage::ReceiveStage(const Names& names, const Links& links) noexcept
    : Stage(names, links.failure_handler), downstream_(&links.downstream), listener_(links.listener) {}

void ReceiveStage::push_msg(MessageRef<> message) {
    // Counted before it is queued: the stage's thread may pop and finish the message at once, and
    // a decrement from 0 would wrap the unsigned count.
    ++undelivered_;
    enqueue(std::move(message));
}

void ReceiveStage::wait_until_delivered() {
    // The wait may end early or time out, so the conditions are tested again each round. The sink
    // is asked only afterwards, when it has been given what was queued here.
    while (undelivered_ != 0 && !is_run_done() && !is_stop_requested())
        delivered_.wait_for(kLongestWait);
    downstream_->wait_until_delivered();
}

void ReceiveStage::end_input() noexcept {
    input_ended_ = true;
    queue_.wake();
}

bool ReceiveStage::is_app_finished() {
    // The flag is read before the count. Nothing is pushed once the input has ended, so a count of
    // 0 seen after it is final; in the other order a last message could slip in between the two
    // reads.
    return is_marked() || (input_ended_ && queue_.get_count() == 0);
}

void ReceiveStage::wake() noexcept {
    queue_.wake();
    delivered_.notify();
}

void ReceiveStage::run_loop() {
    while (!is_app_finished()) {
        if (MessageRef<> message = queue_.pop()) {
            deliver(std::move(message));
            // Lowered only after the sink has the message, so the one in hand still counts. An
            // exception from `deliver` skips this and leaves the count above 0; waiters then leave
            // through `is_run_done`.
            if (--undelivered_ == 0)
                delivered_.notify();
        } else {
            queue_.wait_for_msg(kLongestWait);
        }
    }
}

void ReceiveStage::finish_run() noexcept {
    // After a failure nothing more may be trusted, and the upstream must not wait for room.
    queue_.clear();
    delivered_.notify();
    // Passed on here and not in `end_input`, because messages may still be queued when the input
    // ends.
    downstream_->end_input();
}

void ReceiveStage::deliver(MessageRef<> message) {
    if (opens(message->get_kind())) {
        message = rebuild_msg(*message);
        // A decrypted message that is still compressed is itself an envelope, so it is not
        // reported at this stage.
        if (listener_ && !message->is_compressed())
            listener_->on_msg_received(KivpMessageEvent(message.get()));
    } else {
        check_unopened(*message);
    }
    downstream_->push_msg(std::move(message));
}

MessageRef<> ReceiveStage::read_inner_msg(msg::filter::InnerMessageReader& reader, const Complaints& complaints) const {
    try {
        KivpMessageHeader header;
        if (!header.read(reader))
            throw KivpException(source(), complaints.empty);
        const MessageKind kind = header.get_kind();
        // Limits nesting to a compressed message inside a secure one. For the decrypter
        // `opens(kCompressed)` is false, so that kind passes; for the decompressor it is true, so
        // compressed within compressed is refused. A secure message inside either envelope is
        // refused too.
        if (!is_session_traffic(kind) && (kind != MessageKind::kCompressed || opens(kind)))
            throw KivpException(source(), complaints.unknown_kind);
        return read_message(header, reader);
    } catch (const KivtIOException& cause) {
        // It is the message that has ended too soon, not the connection.
        throw KivpException(source(), cause);
    } catch (const KivpMessageException& cause) {
        throw KivpException(source(), cause);
    }
}

KivpSessionDecrypter::KivpSessionDecrypter(const Links& links, StageFlags flags,
                                           msg::filter::KivpMessageDecryptionFilter& filter)
    : ReceiveStage(kDecrypter, links), flags_(flags), filter_(filter) {
    filter_.set_callback(this);
}

KivpSessionDecrypter::~KivpSessionDecrypter() {
    // The thread must have ended before the callback is removed and before this class's members
    // and overrides go, since it uses them all. The filter lives on, so it must not keep a pointer
    // to this stage.
    teardown();
    filter_.set_callback(nullptr);
}

MessageRef<> KivpSessionDecrypter::rebuild_msg(KivpMessage& envelope) {
    // Must come first: it checks and decrypts the whole message, and the reading below takes its
    // bytes from that result.
    filter_.decrypt_msg(message_cast<msg::KivpSecureMessage>(envelope));
    MessageRef<> inner = read_inner_msg(filter_, {"Unexpected end of stream in decrypting message.",
                                                  "Unknown type of message is found in decryption."});
    // Without a decompressor downstream, nobody could open this message.
    if (inner->is_compressed() && !downstream().opens(MessageKind::kCompressed))
        throw ZeltIllegalStateException(source());
    return inner;
}

void KivpSessionDecrypter::check_unopened(const KivpMessage& message) const {
    const MessageKind kind = message.get_kind();
    // Does not depend on the flags, because an encrypter wraps compressed messages whatever its
    // flags select.
    if (kind == MessageKind::kCompressed)
        throw_internal_error(source());
    // Aborts and keep-alives bypass the encrypter. Anything else may be the work of whoever is on the path, and so may
    // one of these with a number, which on bonded channels would stand in for the real message of that number.
    const bool bypasses =
        (kind == MessageKind::kSignal || kind == MessageKind::kNop) && !message.has_message_sequence();
    // If the flags select `kSignal`, one without a message sequence passes and one with a sequence
    // throws. Kinds that are not selected pass either way.
    if (flags_.selects(kind) && !bypasses)
        throw KivpException(source(), "A message that must be encrypted was received in the clear.");
}

KivpSessionDecompressor::KivpSessionDecompressor(const Links& links, std::uint64_t size_limit)
    : ReceiveStage(kDecompressor, links), filter_(size_limit) {
    // The filter is a member and goes with the stage, so unlike in the decrypter the callback need
    // not be removed.
    filter_.set_callback(this);
}

MessageRef<> KivpSessionDecompressor::rebuild_msg(KivpMessage& envelope) {
    filter_.decompress_msg(message_cast<msg::KivpCompressedMessage>(envelope));
    return read_inner_msg(filter_, {"Unexpected end of stream in decompressing message.",
                                    "Unknown type of message is found in decompression."});
}

void KivpSessionDecompressor::check_unopened(const KivpMessage& message) const {
    // Other messages pass uncompressed, since the sending side compresses only the kinds that its
    // flags select.
    if (message.is_secure())
        throw KivpException(source(), "Unexpected secure message.");
}

}  // namespace _kiv::proto::filter

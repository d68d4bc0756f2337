#include "transport/local_loopback.h"

#include "protocol/messages/exception.h"
#include "protocol/messages/session/signal.h"

namespace _kiv::transport {

using proto::msg::KivpMessage;
using proto::msg::KivpMessageException;
using proto::msg::KivpSignalMessage;
using proto::msg::MessageKind;
using proto::msg::MessageRef;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltRuntimeException;
using zelt::_rt::ZeltStdException;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtLocalLoopbackChannelEndPoint";

constexpr std::chrono::milliseconds kLongestWait{16};
constexpr std::uint64_t kPairCapacity = std::uint64_t{1} << 30;

bool is_envelope(const KivpMessage& message) noexcept {
    return message.is_compressed() || message.is_secure();
}

}  // namespace

bool KivtLocalLoopbackQueue::push(KivpMessage& message) {
    if (is_envelope(message))
        throw ZeltIllegalArgumentException(kSource, "Unknown message.");
    return offer(MessageRef<>::share(message));
}

void KivtLocalLoopbackQueue::wait_not_full() {
    wait_for_room(kLongestWait);
}

void KivtLocalLoopbackQueue::wait_not_empty() {
    wait_for_item(kLongestWait);
}

void KivtLocalLoopback::send_msg(KivpMessage& message) {
    if (is_envelope(message))
        throw_internal_error<ZeltStdException>(kSource);
    // Once it is queued, the message is the peer's to change.
    const std::uint64_t length = message.get_encoded_length();
    while (!out_queue_.push(message))
        out_queue_.wait_not_full();
    tx_bytes_ += length;
}

Received KivtLocalLoopback::receive_message() {
    auto [message, length] = in_queue_.pop();
    if (message && !follows_greeting(message->get_kind()))
        throw KivpMessageException(kSource, "Unknown message.");
    rx_bytes_ += length;
    return {std::move(message)};
}

MessageRef<> KivtLocalLoopback::receive_expected(MessageKind kind, const char* complaint) {
    KivtLocalLoopbackQueue::Entry entry;
    while (!(entry = in_queue_.pop()).item)
        in_queue_.wait_not_empty();
    if (entry.item->get_kind() != kind)
        throw ZeltIllegalArgumentException(kSource, complaint);
    rx_bytes_ += entry.bytes;
    return std::move(entry.item);
}

MessageRef<KivpSignalMessage> KivtLocalLoopback::abort(proto::Reason reason) {
    MessageRef<KivpSignalMessage> signal = make_abort_signal(reason);
    send_msg(*signal);
    return signal;
}

std::int64_t KivtLocalLoopback::get_xarn_creation_value() const {
    throw ZeltRuntimeException(kSource);
}

LocalLoopbackPair::LocalLoopbackPair() {
    outward_.set_capacity(kPairCapacity);
    homeward_.set_capacity(kPairCapacity);
}

}  // namespace _kiv::transport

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

void KivtLocalLoopbackQueue::set_capacity(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    capacity_ = bytes;
    changed_.notify_all();
}

void KivtLocalLoopbackQueue::clear_counters() {
    const std::lock_guard lock(mutex_);
    queued_bytes_ = capacity_ = 0;
}

bool KivtLocalLoopbackQueue::push(KivpMessage& message) {
    if (is_envelope(message))
        throw ZeltIllegalArgumentException(kSource, "Unknown message.");
    const std::uint64_t length = message.get_encoded_length();

    const std::lock_guard lock(mutex_);
    if (queued_bytes_ >= capacity_)
        return false;
    entries_.push_back({MessageRef<>::share(message), length});
    queued_bytes_ += length;
    changed_.notify_all();
    return true;
}

KivtLocalLoopbackQueue::Entry KivtLocalLoopbackQueue::pop() {
    const std::lock_guard lock(mutex_);
    if (entries_.empty())
        return {};
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    queued_bytes_ -= std::min(entry.length, queued_bytes_);
    changed_.notify_all();
    return entry;
}

void KivtLocalLoopbackQueue::wait_not_full() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kLongestWait, [this] { return queued_bytes_ < capacity_; });
}

void KivtLocalLoopbackQueue::wait_not_empty() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kLongestWait, [this] { return !entries_.empty(); });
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
    while (!(entry = in_queue_.pop()).message)
        in_queue_.wait_not_empty();
    if (entry.message->get_kind() != kind)
        throw ZeltIllegalArgumentException(kSource, complaint);
    rx_bytes_ += entry.length;
    return std::move(entry.message);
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

#include "operation/driver/session/session_adapter.h"

#include <algorithm>

#include "protocol/session/hosts.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::_session {
namespace {

using proto::msg::MessageKind;
using q::KivdMessageQueue;

bool has_message(const KivdMessageQueue* queue) noexcept {
    return queue->size() != 0;
}

}  // namespace

KivdSessionAdapter::KivdSessionAdapter(const char* source, Options options) : source_(source), options_(options) {}

KivdSessionAdapter::~KivdSessionAdapter() = default;

void KivdSessionAdapter::set_queues(q::KivdRequestMessageQueue& requests, MessageKind file_kind,
                                    std::vector<q::KivdBundlingSupportedMessageQueue*> files) {
    requests_ = &requests;
    file_kind_ = file_kind;
    files_ = std::move(files);
    queues_.assign(files_.begin(), files_.end());
    queues_.push_back(requests_);
}

void KivdSessionAdapter::set_session(proto::SessionHost* session) noexcept {
    const std::lock_guard lock(mutex_);
    session_ = session;
}

bool KivdSessionAdapter::offer_signal(Reason reason) {
    return offer([&] { return queue_signal(reason); });
}

bool KivdSessionAdapter::offer_req(std::uint8_t module_number) {
    return offer([&] {
        // The notice says that the module's messages have ended, so none of them may be left in an open bundle.
        for (KivdMessageQueue* queue : files_)
            queue->flush();
        return requests_->offer_request(module_number);
    });
}

bool KivdSessionAdapter::queue_signal(Reason reason) {
    if (!signals_.offer_signal(reason))
        return false;
    signal_waiting_ = true;
    for (KivdMessageQueue* queue : queues_)
        queue->set_signaled();
    return true;
}

bool KivdSessionAdapter::drop_offer() const {
    zelt_log_debug(source_, "offer_req could_not_be_performed (%s:L%d).", source_, __LINE__);
    return true;
}

void KivdSessionAdapter::finish() {
    const std::lock_guard lock(mutex_);
    for (KivdMessageQueue* queue : files_)
        queue->flush();
    close();
}

void KivdSessionAdapter::no_more_msgs() {
    const std::lock_guard lock(mutex_);
    for (KivdMessageQueue* queue : queues_)
        queue->abort();
    if (options_.announces_no_more_msgs && !queue_signal(reason::kNoMoreMessages))
        zelt_log_info(source_, "Requesting a signal of APP_NO_MORE_MSG was failed.");
    close();
}

void KivdSessionAdapter::close() {
    closed_ = true;
    announce_change();
    wake_sender_if_ready();
}

void KivdSessionAdapter::cancel() {
    // Whatever the driver does, nobody may go on waiting for the transport.
    const zelt::ScopeExit mark([this] {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        announce_change();
    });
    on_transport_lost();
}

void KivdSessionAdapter::set_discarding() {
    const std::lock_guard lock(mutex_);
    discarding_ = true;
}

void KivdSessionAdapter::set_no_more_msgs_received() {
    const std::lock_guard lock(mutex_);
    no_more_msgs_received_ = true;
    announce_change();
}

void KivdSessionAdapter::notify_changed() {
    const std::lock_guard lock(mutex_);
    announce_change();
}

void KivdSessionAdapter::announce_change() noexcept {
    changed_.notify_all();
    if (closed_)
        ending_.notify_all();
}

void KivdSessionAdapter::wake_sender_if_ready() noexcept {
    if (session_ && (closed_ || std::ranges::any_of(queues_, has_message) || signal_waiting_))
        session_->wake_sender();
}

bool KivdSessionAdapter::is_drained_locked() const {
    if (!closed_)
        return false;
    return cancelled_ || (!signal_waiting_ && std::ranges::all_of(queues_, &KivdMessageQueue::is_empty));
}

bool KivdSessionAdapter::is_drained() {
    return closed_ && locked([this] { return is_drained_locked(); });
}

bool KivdSessionAdapter::has_ended() {
    return no_more_msgs_received_ && is_drained();
}

bool KivdSessionAdapter::wait_for_end(std::chrono::nanoseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ending_.wait_for(lock, timeout, [this] { return no_more_msgs_received_ && is_drained_locked(); });
}

void KivdSessionAdapter::take_next_messages(proto::msg::MessageSlots& slots) {
    const std::lock_guard lock(mutex_);
    if (discarding_) {
        for (KivdMessageQueue* queue : queues_) {
            if (!queue->is_empty())
                queue->abort();
        }
    }

    KivdMessageQueue::Message& file = slots[file_kind_];
    KivdMessageQueue::Message& request = slots[MessageKind::kRequest];
    KivdMessageQueue::Message& signal = slots[MessageKind::kSignal];
    if (!file)
        file = poll_file_message();
    if (!request && has_message(requests_))
        request = requests_->poll();

    const auto precedes_signal = [](const auto& message) { return message && message->get_queue_mark() == 0; };
    if (signal_waiting_ && !signal && !precedes_signal(file) && !precedes_signal(request) &&
        std::ranges::none_of(queues_, &KivdMessageQueue::holds_unmarked)) {
        signal = signals_.poll();
        signal_waiting_ = !signals_.empty();
    }
    announce_change();
    // With everything dropped the sender has got nothing, and would sleep before it finds the adapter drained.
    if (discarding_ && closed_)
        wake_sender_if_ready();
}

KivdMessageQueue::Message KivdSessionAdapter::poll_file_message() {
    for (std::size_t tried = 0; tried < files_.size(); ++tried) {
        if (KivdMessageQueue::Message message = files_[(turn_ + tried) % files_.size()]->poll()) {
            ++turn_;
            return message;
        }
    }
    return nullptr;
}

std::unique_ptr<proto::evt::KivpEvent> KivdSessionAdapter::take_next_event() {
    return events_.poll();
}

void KivdSessionAdapter::set_max_messages_once(std::uint32_t count) {
    const std::lock_guard lock(mutex_);
    for (auto* queue : files_)
        queue->set_maxnum_msg_once(count);
}

void KivdSessionAdapter::set_max_size_once(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    for (auto* queue : files_)
        queue->set_maxsize_msg_once(bytes);
}

void KivdSessionAdapter::flush_queue(KivdMessageQueue& queue) {
    offer([&] {
        queue.flush();
        return true;
    });
}

bool KivdSessionAdapter::wait_until_files_taken(std::chrono::nanoseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (KivdMessageQueue* queue : files_)
        queue->flush();
    wake_sender_if_ready();
    return changed_.wait_for(lock, timeout, [this] { return cancelled_ || std::ranges::none_of(files_, has_message); });
}

bool KivdSessionAdapter::wait_for_room(const KivdMessageQueue& queue, std::chrono::nanoseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_ || !queue.is_over_threshold(); });
}

}  // namespace _kiv::driver::_session

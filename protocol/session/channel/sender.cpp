#include "protocol/session/channel/sender.h"

#include <thread>

#include "protocol/messages/session/envelope.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using interaction::KivpMessageEvent;
using msg::KivpMessage;
using msg::MessageRef;
using zelt::_rt::report_current_exception;

constexpr char kSource[] = "_kiv::proto::KivpSessionSender";

constexpr std::chrono::milliseconds kLongestWaitForReason{250};

/// The most messages that wait in the end point for one flush, and so the longest wait for the reports that they
/// were sent.
constexpr std::size_t kMostMessagesPerFlush = 64;

/// The message that the session handed over.
MessageRef<> unwrap(const MessageRef<>& outer) {
    MessageRef<> inner;
    if (outer->is_secure())
        inner = msg::message_cast<msg::KivpSecureMessage>(*outer).take_inner_message();
    else if (outer->is_compressed())
        inner = msg::message_cast<msg::KivpCompressedMessage>(*outer).take_inner_message();
    else
        return outer;
    if (!inner)
        throw KivpException(kSource, "Unknown type of message.");
    return inner;
}

}  // namespace

KivpSessionSender::KivpSessionSender(ChannelHost& host, KivpSessionChannel& channel, filter::MessageSource& source,
                                     filter::SessionThread& receiver)
    : ChannelThread({kSource, "Starting a sender thread was failed. "}, host, channel),
      upstream_(&source),
      receiver_(receiver) {}

void KivpSessionSender::run_loop() {
    while (!is_marked() && !upstream_->is_source_finished()) {
        if (send_next_msgs())
            continue;
        if (channel_.has_end_point())
            check_transport_idling();
        // A message and the upstream's end each end the wait; only the keep-alive and the idle time-out are polled.
        upstream_->wait_for_queued_msg(filter::kLongestWait);
    }
}

/// Everything that is ready goes out with one flush, which the transport moves in one go; nothing waits for more.
bool KivpSessionSender::send_next_msgs() {
    while (written_.size() < kMostMessagesPerFlush) {
        msg::MessageSlots slots;
        upstream_->take_queued_msgs(slots);
        if (keep_alive_)
            place_keep_alive(slots[msg::MessageKind::kNop]);
        if (slots.empty())
            break;
        slots.for_each([this](const MessageRef<>& message) { write(message); });
    }
    if (written_.empty())
        return false;
    flush_written();
    return true;
}

void KivpSessionSender::check_transport_idling() {
    const std::chrono::seconds timeout(end_point_.get_timeout());
    KivpSessionPauseHandler& pause = host_.get_pause_handler();
    if (!channel_.is_bonded())
        return pause.check_transport_idling(timeout);
    if (!pause.is_paused_by_either_side())
        return;
    switch (keep_alive_timer_.check(timeout, KeepAliveTimer::Clock::now())) {
    case KeepAliveTimer::Outcome::kWaiting: break;
    case KeepAliveTimer::Outcome::kReset: zelt_log_debug(kSource, "transport_idling keep_alive_waiting reset."); break;
    case KeepAliveTimer::Outcome::kDue:
        keep_alive_ = msg::KivpNopMessage::create(msg::MessageLevel::kSession);
        zelt_log_debug(kSource, "transport_idling keep_alive_waiting set.");
        zelt_log_debug(kSource, "run keep_alive_multi_conn created (%p).", static_cast<void*>(keep_alive_.get()));
    }
}

void KivpSessionSender::place_keep_alive(MessageRef<>& slot) {
    const bool is_needed = !slot;
    if (is_needed)
        slot = keep_alive_;
    keep_alive_.reset();
    zelt_log_debug(kSource, "run keep_alive_multi_cvonn %s (%p).", is_needed ? "set" : "discarded",
                   static_cast<void*>(slot.get()));
}

void KivpSessionSender::write(const MessageRef<>& outer) {
    MessageRef<> message = unwrap(outer);
    try {
        outer->prepare();
        if (filter::ThroughputMeter::counts(*outer)) {
            // The meter times the whole send of this message, and of nothing else.
            flush_written();
            meter_.measure(*outer, [&] { end_point_.send_msg(*outer); });
        } else {
            end_point_.write_msg(*outer);
        }
    } catch (...) {
        fail_written(0);
        notify_send_failed(*message);
        throw;
    }
    written_.push_back(std::move(message));
}

void KivpSessionSender::flush_written() {
    std::size_t reported = 0;
    try {
        end_point_.flush();
        for (; reported < written_.size(); ++reported)
            report_sent(*written_[reported]);
    } catch (...) {
        fail_written(reported);
        throw;
    }
    written_.clear();
}

void KivpSessionSender::report_sent(KivpMessage& message) {
    if (listener_)
        listener_->on_msg_sent(KivpMessageEvent(&message));
    if (channel_.is_bonded() && message.is_nop() && !message.has_message_sequence())
        zelt_log_debug(kSource, "run keep_alive_multi_conn sent (%p).", static_cast<void*>(&message));
    host_.msg_sent(message);
}

void KivpSessionSender::fail_written(std::size_t first) noexcept {
    for (std::size_t index = first; index < written_.size(); ++index)
        notify_send_failed(*written_[index]);
    written_.clear();
}

/// Its own failure must not take the place of the one that says why the session ends.
void KivpSessionSender::notify_send_failed(KivpMessage& message) noexcept {
    try {
        if (listener_)
            listener_->on_msg_send_failed(KivpMessageEvent(&message));
        host_.msg_send_failed(message);
    } catch (...) {
        report_current_exception(kSource);
    }
}

void KivpSessionSender::notify_transport_unavailable(Reason reason) noexcept {
    set_sender_finished();
    ChannelThread::notify_transport_unavailable(reason);
    upstream_->clear_queued_msgs();
}

void KivpSessionSender::set_sender_finished() noexcept {
    try {
        if (transport::KivtTxCtrlEndPoint* end_point = channel_.get_end_point())
            end_point->set_sender_finished();
    } catch (...) {
        report_current_exception(kSource);
    }
}

/// A peer that aborts closes the connection under our writes. Its reason is there to be read, and is the better one.
void KivpSessionSender::await_last_word() noexcept {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWaitForReason;
    for (filter::IdleWait idle; !host_.is_aborted() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(idle.next());
}

void KivpSessionSender::finish_run() noexcept {
    set_sender_finished();
    // Also after a failure that was not worth reporting, no stage may wait for this thread.
    if (channel_.is_bonded())
        upstream_->clear_queued_msgs();
    receiver_.wake();
    zelt_log_debug(kSource, "run done.");
}

}  // namespace _kiv::proto

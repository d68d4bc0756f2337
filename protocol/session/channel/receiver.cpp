#include "protocol/session/channel/receiver.h"

#include <cinttypes>

#include "protocol/base/transport_exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::proto {
namespace {

using interaction::KivpMessageEvent;
using std::chrono::seconds;
using transport::Received;
using transport::io::KivtIOException;
using transport::io::KivtTimeoutException;
using zelt::_rt::format_text;
using zelt::_rt::throw_internal_error;

constexpr char kSource[] = "_kiv::proto::KivpSessionReceiver";
/// Lets the sender report an abort of ours that the peer has answered by closing, so that its reason stands.
constexpr std::chrono::milliseconds kAbortGrace{250};

}  // namespace

KivpSessionReceiver::KivpSessionReceiver(ChannelHost& host, KivpSessionChannel& channel, filter::MessageSink& sink)
    : ChannelThread({kSource, "Starting a session receiver thread was failed. "}, host, channel), sink_(&sink) {}

void KivpSessionReceiver::run_loop() {
    while (!should_end()) {
        Received received = receive();
        if (received.message)
            route(std::move(received.message));
        else if (received.end_of_stream)
            return wait_on_eos();
        else if (channel_.is_loopback())
            channel_.get_loopback()->wait_for_message();
    }
}

bool KivpSessionReceiver::should_end() {
    return is_stop_requested() || is_marked() || host_.can_close_transport() || failed_;
}

Received KivpSessionReceiver::receive() {
    try {
        return end_point_.receive_message();
    } catch (const KivtTimeoutException&) {
        return {};
    } catch (const KivtIOException&) {
        // The stages may still hold the peer's last word, a FIN or its reason for an abort. And once the session has
        // ended, a read that our own close has cut off is no failure.
        sink_->wait_until_delivered();
        if (!should_end())
            throw;
        return {};
    }
}

void KivpSessionReceiver::route(msg::MessageRef<> message) {
    if (message->is_secure() || message->is_compressed()) {
        if (!sink_->opens(message->get_kind()))
            throw_internal_error<KivpException>(kSource, reason::kProtocolInternalError);
    } else if (listener_) {
        listener_->on_msg_received(KivpMessageEvent(message.get()));
    }
    if (channel_.is_bonded() && message->is_nop() && !message->has_message_sequence())
        zelt_log_debug(kSource, "notify_nop_msg keep_alive_multi_conn_received.");
    else
        sink_->push_msg(std::move(message));
}

/// The peer may close as soon as it has its last answer, while this side is still finishing. One that has closed
/// earlier has died, and the user need not sit out the time-out to hear of it.
void KivpSessionReceiver::wait_on_eos() {
    sink_->wait_until_delivered();
    const seconds timeout(end_point_.get_timeout());
    const auto start = transport::Clock::now();
    if (timeout != seconds(0) && !should_end())
        zelt_log_debug(kSource, "waint_on_eos started (%u sec, ch=%u).", static_cast<unsigned>(timeout.count()),
                       channel_.get_channel_id());

    for (filter::IdleWait idle; !should_end(); wakeup_.wait_for(idle.next())) {
        // With bonded channels the rest may be on its way over a slower one.
        if (!channel_.is_bonded() && transport::time_since(start) >= kAbortGrace && host_.is_input_awaited())
            throw KivtIOException(kSource, "The stream has ended in the middle of an operation.");
        const auto elapsed = std::chrono::floor<seconds>(transport::time_since(start));
        if (timeout != seconds(0) && elapsed >= timeout)
            throw KivtIOException(
                kSource, format_text("Transport timeout is detected in waiting on end of stream (%" PRId64 " sec).",
                                     elapsed.count()));
    }
}

void KivpSessionReceiver::on_run_failed(Reason reason) noexcept {
    fail(reason);
    failed_ = true;
    wake();
}

void KivpSessionReceiver::finish_run() noexcept {
    sink_->end_input();
    zelt_log_debug(kSource, "run finished.");
}

}  // namespace _kiv::proto

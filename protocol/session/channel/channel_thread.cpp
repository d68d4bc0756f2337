#include "protocol/session/channel/channel_thread.h"

#include <thread>

#include "protocol/base/transport_exception.h"
#include "protocol/messages/session/signal.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using zelt::_rt::report_current_exception;

/// A peer that closes its channels may be seen to do so on one before its FIN or its abort has come on another.
constexpr std::chrono::milliseconds kGraceForLastWord{64};

Reason reason_of_current_exception() noexcept {
    try {
        throw;
    } catch (const transport::io::KivtIOException&) {
        return reason::kTransportFailed;
    } catch (const KivpException&) {
        return reason::kInternalError;
    } catch (const zelt::_rt::ZeltStdException&) {
        return reason::kInternalError;
    } catch (const zelt::_rt::ZeltRuntimeException&) {
        return reason::kInternalError;
    } catch (...) {
        return reason::kUnexpectedError;
    }
}

}  // namespace

ChannelThread::ChannelThread(const Names& names, ChannelHost& host, KivpSessionChannel& channel)
    : SessionThread(names),
      host_(host),
      channel_(channel),
      end_point_(*channel.find_transport()),
      listener_(channel.has_end_point() ? host.get_msg_event_listener() : nullptr) {}

void ChannelThread::run() {
    zelt_log_debug(source(), "run ...");
    try {
        run_loop();
    } catch (...) {
        const Reason reason = reason_of_current_exception();
        // A peer that has aborted the session may close it at once, with a reset when our last words are unread: that
        // is the end that it announced, and no failure to tell of.
        if (reason != reason::kTransportFailed || !host_.is_aborted())
            report_current_exception(source());
        fail(reason);
    }
    set_run_done();
    finish_run();
}

void ChannelThread::fail(Reason reason) noexcept {
    if (channel_.is_bonded() && is_expected_when_bonded(reason))
        return;
    if (reason == reason::kTransportFailed && !channel_.is_bonded())
        await_last_word();
    notify_transport_unavailable(reason);
    if (reason == reason::kTransportFailed)
        close_end_point();
    else
        send_abort_signal(source(), end_point_, host_, reason);
    if (channel_.is_bonded())
        channel_.on_transport_failure(reason, KivpSessionChannel::FailedChannel::kThis);
}

/// Whether the session has ended anyway: by another channel's failure, or by what another channel has brought.
bool ChannelThread::is_expected_when_bonded(Reason reason) noexcept {
    if (is_marked() || reason != reason::kTransportFailed)
        return is_marked();
    try {
        if (!host_.can_close_transport())
            std::this_thread::sleep_for(kGraceForLastWord);
        return is_marked() || host_.can_close_transport();
    } catch (...) {
        report_current_exception(source());
        return false;
    }
}

void ChannelThread::close_end_point() noexcept {
    try {
        end_point_.close();
    } catch (...) {
        report_current_exception(source());
    }
}

void send_abort_signal(zelt::_rt::Origin origin, transport::KivtEndPoint& end_point, ChannelHost& host,
                       Reason reason) noexcept {
    try {
        // The peer's answer may come before the session counts as aborted. The receiver must not then wait for more.
        end_point.set_short_recv_timeout();
        if (const auto signal = end_point.abort(reason))
            host.msg_sent(*signal);
    } catch (...) {
        report_current_exception(origin);
    }
}

}  // namespace _kiv::proto

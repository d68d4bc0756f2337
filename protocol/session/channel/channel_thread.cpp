#include "protocol/session/channel/channel_thread.h"

#include "protocol/base/transport_exception.h"
#include "protocol/messages/session/signal.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using zelt::_rt::report_current_exception;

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

ChannelThread::ChannelThread(const Names& names, ChannelHost& host, const KivpSessionChannel& channel)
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
        report_current_exception(source());
        fail(reason_of_current_exception());
    }
    set_run_done();
    finish_run();
}

void ChannelThread::fail(Reason reason) noexcept {
    notify_transport_unavailable(reason);
    if (reason != reason::kTransportFailed)
        return send_abort_signal(source(), end_point_, host_, reason);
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

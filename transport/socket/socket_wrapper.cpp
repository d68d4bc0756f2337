#include "transport/socket/socket_wrapper.h"

#include <algorithm>
#include <cinttypes>
#include <utility>

#include "product/services/address_utility.h"
#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "protocol/base/transport_exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "transport/statistics/recorder.h"

namespace _kiv::transport {

using io::KivtIOException;
using io::KivtTimeoutException;
using std::chrono::microseconds;
using zelt::_rt::format_text;
using zelt::_rt::report_current_exception;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;

namespace {

constexpr char kContext[] = "for transfer";

// The pauses between two requests for bandwidth double from the one to the other.
constexpr microseconds kFirstBackOff{1'000};
constexpr microseconds kLongestBackOff{16'000};
constexpr microseconds kShortestWait{1'000};
constexpr microseconds kReceiveWaitWithoutTimeout{1'000'000};

/// A write to a broken connection must fail rather than end the process.
void ignore_sigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

CallResult result_of(int socket, ssize_t count) noexcept {
    return {socket, count, count < 0 ? errno : 0};
}

std::uint32_t bytes_moved(const CallResult& result) noexcept {
    return static_cast<std::uint32_t>(std::max<ssize_t>(result.count, 0));
}

}  // namespace

SocketWrapper::SocketWrapper(const SocketBackend& backend, int socket)
    : backend_(backend), gate_(socket), monitor_(backend, socket) {
    ignore_sigpipe();
}

SocketWrapper::~SocketWrapper() {
    if (owns_socket_)
        just_close(false);
}

void SocketWrapper::send(zelt::ByteView bytes) {
    while (!bytes.empty()) {
        bytes = bytes.subspan(send_buffer_.put(bytes));
        if (!bytes.empty())
            flush();
    }
}

void SocketWrapper::flush() {
    while (const std::size_t pending = send_buffer_.get_readable().size())
        send_granted(acquire_send_allowance(pending));
}

void SocketWrapper::send_granted(std::size_t granted) {
    while (granted > 0) {
        const zelt::ByteView bytes = send_buffer_.get_readable().first(granted);
        const Attempt attempt = try_send(bytes);
        if (attempt.result.count < 0)
            judge_failure(attempt, Direction::kSend, bytes.data(), false);
        send_buffer_.consume(bytes_moved(attempt.result));
        granted -= bytes_moved(attempt.result);
    }
}

SocketWrapper::Attempt SocketWrapper::try_send(zelt::ByteView bytes) {
    const SocketGate::Pass pass(gate_);
    if (!pass)
        throw_unbound(Direction::kSend);
    statistics().begin_tx();
    const Clock::time_point began = Clock::now();
    const CallResult result = result_of(pass.socket(), backend_.send(pass.socket(), bytes));
    statistics().end_tx(bytes_moved(result));
    return {result, monitor_sending_ ? monitor_.update_timeout_monitor(result, "_send", began) : std::nullopt};
}

std::size_t SocketWrapper::receive(zelt::MutableByteView buffer, bool short_poll) {
    std::size_t received = recv_buffer_.take(buffer);
    while (received < buffer.size()) {
        if (!read_ahead(buffer.data() + received, short_poll && received == 0)) {
            if (received == 0)
                return 0;
            zelt_log_info(backend_.source, "unexpected end of stream.");
            throw KivtIOException(backend_.source, "Unexpected end of stream in receiving on a socket.");
        }
        received += recv_buffer_.take(buffer.subspan(received));
    }
    return received;
}

/// Refills the empty receive buffer; false at the end of the stream.
bool SocketWrapper::read_ahead(const void* destination, bool may_give_up) {
    // A signal that came before the wait does not interrupt it: only the end of the call's wait would tell.
    check_signal(get_socket(), EINTR);
    for (std::optional<TimeoutMonitor::Stall> stall;;) {
        const std::size_t allowed = acquire_recv_allowance(kBufferSize);
        const Attempt attempt = try_receive(recv_buffer_.get_writable().first(allowed), stall);
        recv_buffer_.commit(bytes_moved(attempt.result));
        recv_credit_ += allowed - bytes_moved(attempt.result);
        if (attempt.result.count >= 0)
            return attempt.result.count > 0;
        judge_failure(attempt, Direction::kReceive, destination, may_give_up);
        stall = attempt.stall;
    }
}

SocketWrapper::Attempt SocketWrapper::try_receive(zelt::MutableByteView buffer,
                                                  const std::optional<TimeoutMonitor::Stall>& stall) {
    const SocketGate::Pass pass(gate_);
    if (!pass)
        throw_unbound(Direction::kReceive);
    // The time-out is the longest stall, not the whole waits that it has begun: the last one ends with it.
    const auto shortened = last_wait(stall);
    if (shortened)
        set_receive_wait(pass.socket(), *shortened);
    statistics().begin_rx();
    const Clock::time_point began = Clock::now();
    const CallResult result = result_of(pass.socket(), backend_.receive(pass.socket(), buffer));
    statistics().end_rx(bytes_moved(result));
    if (shortened) {
        const std::lock_guard lock(receive_wait_mutex_);
        set_receive_wait(pass.socket(), receive_wait_);
    }
    return {result, monitor_.update_timeout_monitor(result, "_recv", began)};
}

std::optional<microseconds> SocketWrapper::last_wait(const std::optional<TimeoutMonitor::Stall>& stall) {
    const std::chrono::seconds timeout(timeout_sec_.load());
    if (!stall || timeout.count() == 0)
        return std::nullopt;
    const microseconds left = timeout - time_since(stall->start);
    const std::lock_guard lock(receive_wait_mutex_);
    if (receive_wait_.count() == 0 || left >= receive_wait_)
        return std::nullopt;
    // A wait of 0 would be one without end.
    return std::max(left, kShortestWait);
}

void SocketWrapper::set_receive_wait(int socket, microseconds wait) const {
    if (backend_.set_receive_timeout(socket, wait) != 0)
        zelt_log_debug(backend_.source, "set_receive_wait failed (sock=%d, errno=%d)", socket, errno);
}

std::size_t SocketWrapper::acquire_send_allowance(std::size_t wanted) {
    if (get_bwmgt().bandwidth_disabled)
        return wanted;
    statistics().begin_tx_acquire();
    const std::uint32_t granted = await_grant(Direction::kSend, wanted);
    statistics().end_tx_acquire(granted);
    return granted;
}

std::size_t SocketWrapper::acquire_recv_allowance(std::size_t wanted) {
    if (get_bwmgt().bandwidth_disabled) {
        recv_credit_ = 0;
        return wanted;
    }
    if (recv_credit_ >= wanted) {
        recv_credit_ -= wanted;
        return wanted;
    }
    statistics().begin_rx_acquire();
    const std::uint32_t granted = await_grant(Direction::kReceive, wanted - recv_credit_);
    statistics().end_rx_acquire(granted);
    return granted + std::exchange(recv_credit_, 0);
}

std::uint32_t SocketWrapper::await_grant(Direction direction, std::size_t wanted) {
    KivtBandwidthManagedChannelContext& context = direction == Direction::kSend ? outbound_ : inbound_;
    for (microseconds pause{0};; pause = std::clamp(2 * pause, kFirstBackOff, kLongestBackOff)) {
        if (const std::int32_t granted = context.acquire(static_cast<std::int32_t>(wanted)); granted > 0)
            return static_cast<std::uint32_t>(granted);
        check_signal(get_socket(), EAGAIN);
        if (!gate_.pause(pause))
            throw_unbound(direction);
    }
}

/// Returns when the failed call is to be tried again.
void SocketWrapper::judge_failure(const Attempt& attempt, Direction direction, const void* position,
                                  bool may_give_up) const {
    const auto& [result, stall] = attempt;
    const bool sending = direction == Direction::kSend;
    const char* activity = sending ? "sending" : "receiving";
    if (result.count != -1) {
        zelt_log_info(backend_.source, "Unexpected error in %s on a socket (sock=%d, errno=%d, return=%d)", activity,
                      result.socket, result.error, static_cast<int>(result.count));
        throw KivtIOException(backend_.source, format_text("Unexpected value returned from %s on a socket.", activity));
    }

    if (result.would_block() && !sending)
        check_signal(result.socket, result.error);
    const bool timed_out = check_timeout(attempt);
    if (stall && !timed_out && may_give_up && short_recv_timeout_set_ && timeout_sec_ != 0)
        throw KivtTimeoutException(backend_.source);

    // A peer that resets the connection has ended the session, which the reader may well have been waiting for: the
    // exception tells, and the reader reports it only when the end comes unexpected.
    const bool reset_by_peer = !sending && result.error == ECONNRESET;
    if (reset_by_peer) {
        zelt_log_debug(backend_.source, "Reset in receiving on a socket (sock=%d, buf=%p)", result.socket, position);
        throw KivtIOException(backend_.source, format_text("%s %s.", backend_.receive_error,
                                                           zelt::_rt::zelt_strerror_text(result.error).c_str()));
    }
    // A call that would block has waited its time, which is no failure: the time-out, when it comes, has its own line.
    if (!result.would_block()) {
        zelt_log_info(backend_.source, "Error in %s on a socket (sock=%d, errno=%d, buf=%p)", activity, result.socket,
                      result.error, position);
        throw KivtIOException(backend_.source,
                              sending ? "Socket error in sending on a socket." : backend_.receive_error);
    }
    if (timed_out)
        throw KivtIOException(backend_.source, "A transport on a socket was timed out.");
}

bool SocketWrapper::check_timeout(const Attempt& attempt) const {
    const std::chrono::seconds timeout(timeout_sec_.load());
    if (!attempt.stall || timeout.count() == 0)
        return false;
    // The kernel's waits are not exact, and one that ends a moment early must not cost a whole further wait.
    const auto elapsed = std::chrono::round<std::chrono::seconds>(time_since(attempt.stall->start));
    if (elapsed < timeout)
        return false;
    zelt_log_info(backend_.source, "A transport was timed out (sock=%d, elapsed=%" PRId64 " sec).",
                  attempt.result.socket, elapsed.count());
    return true;
}

void SocketWrapper::check_signal(int socket, int error) const {
    const int number = _std::signal::stored_signal();
    if (!signal_handling_ || number <= 0)
        return;
    zelt_log_info(backend_.source, "Stop on a %s by a signal (sock=%d, errno=%d, signum=%d).", backend_.noun, socket,
                  error, number);
    if (!_std::signal::is_sighup(number))
        throw proto::KivpException(backend_.source, reason::kApplicationAborted);
    _std::signal::raise_default(number);
}

void SocketWrapper::throw_unbound(Direction direction) const {
    throw KivtIOException(backend_.source,
                          direction == Direction::kSend ? backend_.unbound_at_send : backend_.unbound_at_receive);
}

void SocketWrapper::close(bool in_error, bool verbose) {
    if (const SocketGate::Pass pass(gate_); pass) {
        if (!in_error)
            flush_for_close(verbose);
        gate_.shut();
        if (backend_.shutdown(pass.socket()) != 0)
            zelt_log_debug(backend_.source, "close in_error (sock=%d, errno=%d)", pass.socket(), errno);
    }
    just_close(true);
}

void SocketWrapper::flush_for_close(bool verbose) {
    if (verbose)
        zelt_log_info(backend_.source, "senderFinished=%d", gate_.is_sender_finished());
    if (!gate_.await_sender())
        return;
    if (verbose)
        zelt_log_info(backend_.source, "Flushing sending buffer ...");
    try {
        const auto sending = lock_sending();
        flush();
    } catch (...) {
        report_current_exception(backend_.source);
    }
}

void SocketWrapper::just_close(bool exclusive) noexcept {
    const int socket = gate_.take(exclusive);
    if (socket < 0)
        return;
    if (backend_.close(socket) != 0)
        zelt_log_info(backend_.source, "Error in closing a socket (sock=%d, errno=%d)", socket, errno);
    zelt_log_debug(backend_.source, "just_close done (%d).", socket);
}

void SocketWrapper::set_bwmgt(const BandwidthSettings& settings) {
    const std::lock_guard lock(settings_mutex_);
    for (KivtBandwidthManagedChannelContext* context : {&outbound_, &inbound_}) {
        if (settings.load_manager)
            context->attach_total_manager();
        else
            context->detach_total_manager();
    }
    outbound_.set_bwmgt(settings.send_limit);
    inbound_.set_bwmgt(settings.recv_limit);
    bandwidth_ = settings;
}

BandwidthSettings SocketWrapper::get_bwmgt() const {
    const std::lock_guard lock(settings_mutex_);
    return bandwidth_;
}

void SocketWrapper::set_timeout(std::uint32_t seconds, std::uint32_t specified) {
    const SocketGate::Pass pass(gate_);
    const std::lock_guard lock(receive_wait_mutex_);
    if (pass && apply_io_timeout(backend_, pass.socket(), seconds, specified, kContext) != 0)
        throw_internal_error<ZeltStdException>(backend_.source);
    timeout_sec_ = seconds;
    if (seconds != 0) {
        receive_wait_ = KivtUtility::get_io_timeout(std::chrono::seconds(seconds), std::chrono::seconds(specified));
        return;
    }
    // Without a time-out a receive still waits in bounded steps: a signal that was stored just before the call, or
    // that no call of this thread was in, would otherwise never be looked at.
    receive_wait_ = specified != 0 ? std::chrono::seconds(specified) : kReceiveWaitWithoutTimeout;
    if (pass && backend_.set_receive_timeout(pass.socket(), receive_wait_) != 0)
        throw_internal_error<ZeltStdException>(backend_.source);
}

void SocketWrapper::set_short_recv_timeout() {
    const SocketGate::Pass pass(gate_);
    const std::lock_guard lock(receive_wait_mutex_);
    if (pass && apply_short_recv_timeout(backend_, pass.socket(), timeout_sec_, kContext) != 0)
        throw_internal_error<ZeltStdException>(backend_.source);
    if (pass)
        receive_wait_ = short_recv_timeout_for(backend_.round_trip_time(pass.socket()), timeout_sec_);
    monitor_.set_quiet();
    short_recv_timeout_set_ = true;
}

void SocketWrapper::set_timeout_monitor_sending(bool on) {
    monitor_sending_ = on;
    zelt_log_debug(backend_.source, "set_timeout_monitor_sending %d", on);
}

void SocketWrapper::set_signal_handling(bool on) {
    signal_handling_ = on;
    zelt_log_debug(backend_.source, "set_signal_handling %d", on);
}

void SocketWrapper::start_recording(std::chrono::seconds interval,
                                    const util::KivuStatisticsRecorderParameters& parameters) {
    recorder().start_recording(interval, parameters);
    statistics_parameters_ = parameters.clone();
}

std::chrono::seconds SocketWrapper::get_interval() const {
    return recorder().get_interval();
}

SocketWrapper::Result SocketWrapper::record(bool force) {
    return recorder().record(force);
}

void SocketWrapper::reset_statistics_recorder() {
    recorder().reset();
}

std::string SocketWrapper::get_statistics_path() const {
    return recorder().get_path();
}

const util::KivuStatisticsRecorderParameters& SocketWrapper::get_statistics_parameters() const {
    if (!statistics_parameters_)
        throw ZeltIllegalStateException(backend_.source);
    return *statistics_parameters_;
}

}  // namespace _kiv::transport

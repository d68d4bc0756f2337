#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "product/services/statistics_recorder.h"
#include "transport/bandwidth/channel_context.h"
#include "transport/socket/backend.h"
#include "transport/socket/buffer.h"
#include "transport/socket/gate.h"
#include "transport/socket/timeout_monitor.h"

namespace _kiv::transport {

class TransportCounters;
class TransportRecorder;

/// The bytes of one connection: buffered, limited in bandwidth, watched for stalls and counted. A transport derives
/// from it with its `SocketBackend` and its statistics.
///
/// One thread receives and one at a time sends; any thread may change a setting or close. Failures of the connection
/// are `KivtIOException`s.
class SocketWrapper : public ipc::KivInterProcessSharedData, public util::KivuStatisticsRecorder {
public:
    static constexpr std::size_t kBufferSize = 65'536;

    /// Takes the socket over.
    SocketWrapper(const SocketBackend& backend, int socket);
    ~SocketWrapper() override;

    /// Keeps other senders out, and a `close` that is not in error.
    [[nodiscard]] std::unique_lock<std::mutex> lock_sending() { return std::unique_lock(send_mutex_); }
    /// What fits into the buffer stays there until `flush`.
    void send(zelt::ByteView bytes);
    void flush();

    /// Fills the buffer, or returns 0 when the stream ends before its first byte. With `short_poll`, and after
    /// `set_short_recv_timeout`, throws `KivtTimeoutException` when that byte does not come soon.
    std::size_t receive(zelt::MutableByteView buffer, bool short_poll = false);

    /// Ends the connection, and with it any call that another thread is blocked in. Unless `in_error` it first waits
    /// for `set_sender_finished` and flushes.
    void close(bool in_error, bool verbose = false);
    /// Gives up this process's hold on the socket and leaves the connection to its other holders. `exclusive` waits for
    /// the calls in progress.
    void just_close(bool exclusive) noexcept;
    bool is_closed() const noexcept { return gate_.socket() < 0; }
    void set_sender_finished() { gate_.set_sender_finished(); }

    /// Whether the destructor closes the socket; it does at first.
    void set_owns_socket(bool owns) noexcept { owns_socket_ = owns; }
    bool owns_socket() const noexcept { return owns_socket_; }

    TransportKind kind() const noexcept { return backend_.kind; }
    /// -1 once closed.
    int get_socket() const noexcept { return gate_.socket(); }
    /// Whether the connection came in on this local port. Only Xarn has an `engine_port`, that of its UDP socket.
    virtual bool bound_to_port(std::uint16_t port, std::uint16_t engine_port) const = 0;
    /// The port that the client has connected to. Ciphers bind their messages to it, so both ends must give the same.
    virtual std::uint16_t get_server_port(bool server_side) const = 0;
    virtual ConnectionTexts get_connection_texts() const = 0;

    // See `KivtEndPoint` for the settings.
    void set_bwmgt(const BandwidthSettings& settings);
    BandwidthSettings get_bwmgt() const;
    void set_timeout(std::uint32_t seconds, std::uint32_t specified);
    std::uint32_t get_timeout() const noexcept { return timeout_sec_; }
    void set_short_recv_timeout();
    void set_timeout_monitor_sending(bool on);
    bool get_timeout_monitor_sending() const noexcept { return monitor_sending_; }
    void set_signal_handling(bool on);
    bool get_signal_handling() const noexcept { return signal_handling_; }

    virtual void set_xarn_congestion(std::int32_t /*flag*/) {}
    virtual void set_xarn_congestion_name(std::string_view /*name*/) {}
    /// Nothing on other transports than Xarn.
    virtual std::optional<std::int64_t> get_xarn_creation_value() const { return std::nullopt; }

    std::int64_t get_send_limit() const { return outbound_.get_limit(); }
    std::int64_t get_recv_limit() const { return inbound_.get_limit(); }
    RecentThroughput get_send_channel_throughput(std::chrono::microseconds span) const {
        return outbound_.average_throughput(span);
    }
    RecentThroughput get_recv_channel_throughput(std::chrono::microseconds span) const {
        return inbound_.average_throughput(span);
    }

    /// The live counters.
    virtual TransportCounters& statistics() const noexcept = 0;

    void start_recording(std::chrono::seconds interval, const util::KivuStatisticsRecorderParameters& parameters) final;
    std::chrono::seconds get_interval() const final;
    Result record(bool force) final;
    void reset_statistics_recorder();
    // These two throw `ZeltIllegalStateException` before `start_recording`.
    std::string get_statistics_path() const;
    const util::KivuStatisticsRecorderParameters& get_statistics_parameters() const;

protected:
    virtual TransportRecorder& recorder() const noexcept = 0;

    /// Keeps the socket from being closed, for a call that is not a send or a receive.
    SocketGate::Pass hold_socket() const { return SocketGate::Pass(gate_); }

private:
    enum class Direction { kSend, kReceive };

    /// One call to the back end, and the stall that it is part of.
    struct Attempt {
        CallResult result;
        std::optional<TimeoutMonitor::Stall> stall;
    };

    void send_granted(std::size_t granted);
    Attempt try_send(zelt::ByteView bytes);
    bool read_ahead(const void* destination, bool may_give_up);
    /// `stall` is the one that the previous call has continued.
    Attempt try_receive(zelt::MutableByteView buffer, const std::optional<TimeoutMonitor::Stall>& stall);
    /// What is left of the time-out after `stall`, when it is less than a whole wait.
    std::optional<std::chrono::microseconds> last_wait(const std::optional<TimeoutMonitor::Stall>& stall);
    void set_receive_wait(int socket, std::chrono::microseconds wait) const;

    std::size_t acquire_send_allowance(std::size_t wanted);
    std::size_t acquire_recv_allowance(std::size_t wanted);
    std::uint32_t await_grant(Direction direction, std::size_t wanted);

    void judge_failure(const Attempt& attempt, Direction direction, const void* position, bool may_give_up) const;
    bool check_timeout(const Attempt& attempt) const;
    void check_signal(int socket, int error) const;
    [[noreturn]] void throw_unbound(Direction direction) const;

    void flush_for_close(bool verbose);

    const SocketBackend& backend_;
    mutable SocketGate gate_;
    TimeoutMonitor monitor_;

    std::mutex send_mutex_;
    KivtBuffer send_buffer_{kBufferSize};
    KivtBuffer recv_buffer_{kBufferSize};
    std::size_t recv_credit_ = 0;  ///< Granted, but not yet received.

    KivtBandwidthManagedChannelContext outbound_{false};
    KivtBandwidthManagedChannelContext inbound_{true};
    mutable std::mutex settings_mutex_;
    BandwidthSettings bandwidth_;

    std::atomic<std::uint32_t> timeout_sec_ = 0;
    /// Kept with the socket's receive wait, which the receiving thread may shorten for one call.
    mutable std::mutex receive_wait_mutex_;
    std::chrono::microseconds receive_wait_{0};
    std::atomic<bool> short_recv_timeout_set_ = false;
    std::atomic<bool> monitor_sending_ = true;
    std::atomic<bool> signal_handling_ = false;
    std::atomic<bool> owns_socket_ = true;

    std::unique_ptr<util::KivuStatisticsRecorderParameters> statistics_parameters_;
};

}  // namespace _kiv::transport

#pragma once

#include <chrono>
#include <cstdint>

#include "protocol/base/reason.h"
#include "protocol/messages/message.h"
#include "transport/bandwidth/settings.h"
#include "transport/throughput.h"

namespace _kiv::proto::msg {

class KivpHelloMessage;
class KivpSignalMessage;
class KivpWelcomeMessage;

}  // namespace _kiv::proto::msg

namespace _kiv::transport {

/// A message, the end of the stream, or neither from an end point that does not wait.
struct Received {
    proto::msg::MessageRef<> message;
    bool end_of_stream = false;  ///< The peer closed between two messages.
};

struct CloseOptions {
    /// Close at once. Otherwise wait until the sender has finished, and flush what it left.
    bool in_error = false;
    bool verbose = false;
};

/// Where one channel of a session exchanges whole messages with its peer. The channel owns it. One thread receives,
/// while any thread may send, change a setting, read the statistics or close.
class KivtEndPoint {
public:
    /// The most that a message of the negotiation may state as its length. It comes from somebody who has proved
    /// nothing yet. The longest real one, a request with a full list of targets and a login, has less than a tenth of
    /// it.
    static constexpr std::uint32_t kMaxNegotiationLength = 1024 * 1024;

    KivtEndPoint() = default;
    KivtEndPoint(const KivtEndPoint&) = delete;
    KivtEndPoint& operator=(const KivtEndPoint&) = delete;
    virtual ~KivtEndPoint() = default;

    /// Returns when the transport has the whole message, which must be prepared and held by a `MessageRef`.
    virtual void send_msg(proto::msg::KivpMessage& message) = 0;
    /// The same, except that the bytes may wait in the transport until the next `send_msg` or `flush`: for a sender
    /// with more messages at hand, which then go out together.
    virtual void write_msg(proto::msg::KivpMessage& message) { send_msg(message); }
    /// Returns when the transport has all that `write_msg` left.
    virtual void flush() {}
    /// The next message, of any kind but welcome and hello. Dropping its handle releases it.
    virtual Received receive_message() = 0;
    /// The same, held to `kMaxNegotiationLength` where it is made from bytes.
    virtual Received receive_negotiation_message() { return receive_message(); }
    // The next message, which must be of this kind and is held to that length too; null at the end of the stream.
    proto::msg::MessageRef<proto::msg::KivpWelcomeMessage> receive_welcome();
    proto::msg::MessageRef<proto::msg::KivpHelloMessage> receive_hello();

    /// Sends a session-level signal with the reason and returns it; null when a failure of the platform prevented it.
    virtual proto::msg::MessageRef<proto::msg::KivpSignalMessage> abort(proto::Reason reason) = 0;
    /// Closes as after an error, which also ends a send or receive that another thread is blocked in.
    virtual void close() = 0;
    virtual void close_if(bool condition, CloseOptions options) = 0;

    virtual void set_bwmgt(const BandwidthSettings& settings) = 0;
    virtual BandwidthSettings get_bwmgt() const = 0;

    /// `seconds` is the longest stall, 0 for any; `specified` the longest single wait, 0 to derive it.
    virtual void set_timeout(std::uint32_t seconds, std::uint32_t specified) = 0;
    virtual std::uint32_t get_timeout() const = 0;
    /// From now on a receive that finds no message soon throws `KivtTimeoutException`, and may be repeated.
    virtual void set_short_recv_timeout() = 0;
    /// Whether a stalled send counts against the time-out.
    virtual void set_timeout_monitor_sending(bool on) = 0;
    virtual bool get_timeout_monitor_sending() const = 0;
    /// Whether a signal to the process ends a blocked receive. On while negotiating, when nobody else looks at signals.
    virtual void set_signal_handling(bool on) = 0;
    virtual bool get_signal_handling() const = 0;

    /// Takes a congestion mode's flag. Other transports than Xarn ignore it.
    virtual void set_xarn_congestion(std::int32_t flag) = 0;
    /// Throws on other transports than Xarn.
    virtual std::int64_t get_xarn_creation_value() const = 0;

    virtual std::int64_t get_elapsed_usec() const = 0;
    virtual std::uint64_t get_tx_bytes() const = 0;
    virtual std::uint64_t get_rx_bytes() const = 0;
    // Bits per second since the start.
    virtual double get_avg_tx_throughput() const = 0;
    virtual double get_avg_rx_throughput() const = 0;
    virtual RecentThroughput get_send_channel_throughput(std::chrono::microseconds span) const = 0;
    virtual RecentThroughput get_recv_channel_throughput(std::chrono::microseconds span) const = 0;

protected:
    /// Waits for the next message. One of another kind is a `ZeltIllegalArgumentException` with the `complaint`.
    virtual proto::msg::MessageRef<> receive_expected(proto::msg::MessageKind kind, const char* complaint) = 0;

    /// False for the two kinds that open a connection, and for a header of no kind.
    static bool follows_greeting(proto::msg::MessageKind kind) noexcept;
    /// The prepared message that `abort` sends.
    static proto::msg::MessageRef<proto::msg::KivpSignalMessage> make_abort_signal(proto::Reason reason);
};

}  // namespace _kiv::transport

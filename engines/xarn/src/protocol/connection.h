#pragma once

#include <functional>

#include "engines/xarn/src/protocol/receive_stream.h"
#include "engines/xarn/src/protocol/segment_size_search.h"
#include "engines/xarn/src/protocol/send_stream.h"

namespace xarn {

/// The protocol at one end of a connection. It has no clock, socket, thread or randomness of its own: its owner hands
/// it packets and the time, and calls `poll` after any other call and again at the `deadline`.
class Connection {
public:
    /// The view lasts only for the call.
    using SendFunction = std::function<void(zelt::ByteView datagram)>;

    enum class State {
        kConnecting,  ///< The client waits for `kAccept`,
        kConfirming,  ///< and then for an answer to its `kConfirm`.
        kAccepting,   ///< The server waits for `kConfirm`.
        kEstablished,
        kEnded,  ///< What has arrived can still be read.
    };

    struct Settings {
        CongestionMode mode = CongestionMode::kFair;
        bool pacing = true;
        std::uint64_t receive_limit = 16 << 20;
        std::uint32_t segment_size = 0;   ///< 0 has it discovered,
        std::uint32_t route_ceiling = 0;  ///< up to this size, once that is known.
    };

    /// The two ways to begin.
    struct Connect {
        std::uint16_t port;
    };
    struct Accept {
        std::uint64_t token;  ///< Unpredictable: by echoing it the client shows that its address is its own.
    };

    Connection(Connect connect, std::uint32_t session, SendFunction send, Time now);
    /// Answers once it has received the `kConnect`.
    Connection(Accept accept, std::uint32_t session, SendFunction send, Time now);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void configure(const Settings& settings);

    /// A packet that does not fit the connection changes nothing.
    void receive(const Packet& packet, Time now);
    /// The peer's host has reported that nothing listens on the port.
    void on_unreachable() noexcept;
    /// Sends what is due.
    void poll(Time now);
    Time deadline() const;

    /// Takes all; the owner bounds what is held, by `released`.
    void write(zelt::ByteView bytes) { outgoing_.write(bytes); }
    /// How many of the bytes written are no longer held.
    std::uint64_t released() const noexcept { return outgoing_.released(); }
    std::size_t read(zelt::MutableByteView bytes) noexcept { return incoming_.read(bytes); }
    /// Whether all that the peer sent before it closed has been read.
    bool at_end_of_stream() const noexcept { return incoming_.is_exhausted(); }
    /// Delivers what was written and then the end of the stream. Nothing is written or read after this.
    void close() noexcept;
    /// Stops at once, without a word to the peer.
    void end(int error) noexcept;

    State state() const noexcept { return state_; }
    /// Why it has ended: an error number, or 0 after `close`.
    int error() const noexcept { return error_; }
    Statistics statistics() const;

private:
    Connection(State state, std::uint32_t session, std::uint64_t handshake_value, SendFunction send, Time now);

    bool handle(const Packet& packet, Time now);
    bool handle_as_client(const Packet& packet, Time now);
    bool handle_as_server(const Packet& packet, Time now);
    bool handle_established(const Packet& packet, Time now);
    bool handle_ended(const Packet& packet);
    void enter(State state, Time now);

    void poll_handshake(Time now);
    void poll_established(Time now);
    void send_segments(Time now);
    Time ping_at() const;
    Time give_up_at() const;

    void send(PacketType type, std::uint64_t sequence, std::size_t padding = 0);
    void send_feedback(PacketType type, std::uint64_t sequence);
    void transmit();

    const std::uint32_t session_;
    const SendFunction send_;
    zelt::Bytes datagram_;
    Settings settings_;

    State state_;
    int error_ = 0;
    std::uint64_t handshake_value_;  ///< The logical port while connecting, and then the token.
    Time state_since_;
    Time last_heard_;
    Time last_call_;           ///< When a handshake packet or a ping last went out.
    unsigned calls_made_ = 0;  ///< How many of them in a row.
    bool ack_due_ = false;
    std::optional<Time> closing_since_;  ///< Moves on whenever more is delivered.

    Path path_{.round_trip = {}, .segment_size = kBaseSegmentSize};
    SegmentSizeSearch search_;
    SendStream outgoing_{path_};
    ReceiveStream incoming_;
    std::uint64_t packets_sent_ = 0;
    std::uint64_t packets_received_ = 0;
};

}  // namespace xarn

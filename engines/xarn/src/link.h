#pragma once

#include <optional>

#include "engines/xarn/src/protocol/connection.h"
#include "engines/xarn/src/send_packet.h"
#include "engines/xarn/src/socket_table.h"

namespace xarn {

void send_reset(PacketPort& port, const Route& route, std::uint32_t session);

/// The session thread's side of one connection: runs its protocol, and carries bytes and state between that and its
/// socket. A server's link has no socket until the handshake is over.
class Link {
public:
    /// Connects `entry` to its logical port.
    Link(PacketPort& port, const Route& route, std::uint32_t session, SocketTable::Entry entry, Time now);
    /// Answers a client that has called the listener.
    Link(PacketPort& port, const Route& route, std::uint32_t session, const Socket& listener, Time now);
    ~Link();

    const Route& route() const noexcept { return route_; }
    std::uint16_t logical_port() const noexcept { return logical_port_; }
    Time created_at() const noexcept { return created_at_; }

    void receive(const Packet& packet, Time now);
    /// The peer's host has reported its port closed.
    void on_unreachable(Time now) noexcept;
    void count_long_wait() noexcept { ++long_waits_; }

    bool is_due(Time now) const noexcept;
    void service(Time now);
    Time deadline() const noexcept { return deadline_; }
    /// Closes the socket when the process that has adopted it is gone.
    void check_adopter();
    /// Whether it can be forgotten.
    bool is_over(Time now) const noexcept { return now >= over_at_; }

    // The steps of a server's link from its handshake to its listener.
    bool has_socket() const noexcept { return entry_.socket != nullptr; }
    bool is_established() const noexcept { return connection_.state() == Connection::State::kEstablished; }
    void attach(SocketTable::Entry entry);
    /// The handle, once, when the socket is ready to be accepted.
    std::optional<int> take_handle_to_offer() noexcept;
    /// Ends a connection that nobody will accept.
    void refuse();

private:
    Connection::SendFunction sender();
    void start_discovery();
    Connection::Settings settings_of(const Socket& socket) const noexcept;
    void take_output(Socket& socket);
    void give_input(Socket& socket);
    void publish(Socket& socket);

    PacketPort& port_;
    const Route route_;
    const std::uint32_t session_;
    const std::uint16_t logical_port_;
    const Time created_at_;
    SocketTable::Entry entry_;
    Connection connection_;

    Time deadline_ = Time::min();
    Time unreachable_at_ = kNever;
    Time over_at_ = kNever;
    std::uint64_t long_waits_ = 0;
    bool closed_ = false;
    bool to_be_offered_ = false;
    bool was_established_ = false;

    std::thread discovery_;
    std::atomic<std::uint32_t> route_ceiling_ = 0;
};

}  // namespace xarn

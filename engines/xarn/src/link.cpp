#include "engines/xarn/src/link.h"

#include <cinttypes>
#include <utility>

namespace xarn {

using Phase = Socket::Phase;
using State = Connection::State;

namespace {

/// An ended connection stays this long to answer what the peer repeats.
constexpr Duration kAfterlife = std::chrono::seconds(2);
/// The report that a peer is gone has a queue of its own, and may have overtaken the peer's last datagrams.
constexpr Duration kLastWords = std::chrono::milliseconds(10);

}  // namespace

void send_reset(PacketPort& port, const Route& route, std::uint32_t session) {
    zelt::Bytes reset;
    write_packet(reset, {PacketType::kReset, session, 0});
    port.send_packet(route, reset);
}

Link::Link(PacketPort& port, const Route& route, std::uint32_t session, SocketTable::Entry entry, Time now)
    : port_(port),
      route_(route),
      session_(session),
      logical_port_(entry.socket->names.peer.port()),
      created_at_(now),
      entry_(std::move(entry)),
      connection_(Connection::Connect{logical_port_}, session, sender(), now) {
    entry_.socket->names.local = route.local;
    entry_.socket->phase = Phase::kConnecting;
    start_discovery();
}

Link::Link(PacketPort& port, const Route& route, std::uint32_t session, const Socket& listener, Time now)
    : port_(port),
      route_(route),
      session_(session),
      logical_port_(listener.names.local.port()),
      created_at_(now),
      connection_(Connection::Accept{random_number()}, session, sender(), now) {
    connection_.configure(settings_of(listener));
}

Link::~Link() {
    if (discovery_.joinable())
        discovery_.join();
}

Connection::SendFunction Link::sender() {
    return [this](zelt::ByteView datagram) { port_.send_packet(route_, datagram); };
}

/// Looks up how large a segment can be at most; the connection's probes find out the rest.
void Link::start_discovery() {
    discovery_ = start_thread("xarn_mss", [this, doorbell = entry_.socket->home.doorbell] {
        route_ceiling_ = route_segment_ceiling(route_.peer);
        doorbell.ring();
    });
}

void Link::attach(SocketTable::Entry entry) {
    entry_ = std::move(entry);
    entry_.socket->names = {route_.local.with_port(logical_port_), route_.peer};
    start_discovery();
    to_be_offered_ = true;
}

// The acceptor may fork, which it should not do while the discovery thread is still on its way out.
std::optional<int> Link::take_handle_to_offer() noexcept {
    if (discovery_.joinable() || !std::exchange(to_be_offered_, false))
        return std::nullopt;
    return entry_.handle;
}

void Link::refuse() {
    connection_.end(ECONNREFUSED);
    send_reset(port_, route_, session_);
    if (has_socket())
        entry_.socket->release();
    deadline_ = Time::min();
}

void Link::receive(const Packet& packet, Time now) {
    deadline_ = now;
    connection_.receive(packet, now);
    was_established_ |= is_established();
}

void Link::on_unreachable(Time now) noexcept {
    unreachable_at_ = std::min(unreachable_at_, now + kLastWords);
    deadline_ = std::min(deadline_, unreachable_at_);
}

void Link::check_adopter() {
    if (!has_socket() || entry_.socket->released)
        return;
    if (const pid_t adopter = entry_.socket->adopter; adopter != 0 && !process_exists(adopter))
        entry_.socket->release();
}

bool Link::is_due(Time now) const noexcept {
    return now >= deadline_ || (has_socket() && entry_.socket->wants_attention) ||
           (discovery_.joinable() && route_ceiling_ != 0);
}

void Link::service(Time now) {
    if (discovery_.joinable() && route_ceiling_ != 0)
        discovery_.join();
    if (now >= unreachable_at_) {
        unreachable_at_ = kNever;
        connection_.on_unreachable();
    }
    Socket* const socket = entry_.socket.get();
    try {
        if (socket) {
            socket->wants_attention = false;
            take_output(*socket);
            give_input(*socket);
            connection_.configure(settings_of(*socket));
        }
        connection_.poll(now);
    } catch (const std::bad_alloc&) {
        connection_.end(ENOMEM);
    }
    // A close that sees the connection ended may end the process, so the last acknowledgement leaves first.
    port_.flush();
    if (socket)
        publish(*socket);

    if (over_at_ == kNever && connection_.state() == State::kEnded && (!socket || socket->released)) {
        over_at_ = now + kAfterlife;
        if (socket)
            SocketTable::get().remove(entry_);
    }
    deadline_ = std::min({connection_.deadline(), unreachable_at_, over_at_});
}

Connection::Settings Link::settings_of(const Socket& socket) const noexcept {
    const std::uint64_t limit = socket.receive_limit();
    const std::uint64_t unread = has_socket() ? socket.incoming.size() : 0;
    return {.mode = socket.options.mode,
            .pacing = socket.options.pacing,
            .receive_limit = limit - std::min(unread, limit),
            .segment_size = socket.options.segment_size,
            .route_ceiling = route_ceiling_};
}

void Link::take_output(Socket& socket) {
    if (closed_)
        return;
    // Read first: what was queued before the shutdown is in the ring by then.
    closed_ = socket.shut;
    bool taken = false;
    for (zelt::ByteView bytes; !(bytes = socket.outgoing.readable()).empty(); taken = true) {
        connection_.write(bytes);
        socket.outgoing.consume(bytes.size());
    }
    if (taken)
        socket.writable.notify();
    if (closed_)
        connection_.close();
}

void Link::give_input(Socket& socket) {
    if (socket.input_ended)
        return;
    bool given = false;
    bool drained = false;
    for (zelt::MutableByteView room; !drained && !(room = socket.incoming.writable()).empty();) {
        const std::size_t count = connection_.read(room);
        socket.incoming.commit(count);
        given |= count > 0;
        drained = count < room.size();
    }
    const bool whole = connection_.at_end_of_stream();
    if (whole || (drained && connection_.state() == State::kEnded)) {
        socket.input_error = whole ? 0 : connection_.error();
        socket.input_ended = given = true;
    }
    if (given)
        socket.readable.notify();
}

void Link::publish(Socket& socket) {
    Statistics statistics = connection_.statistics();
    statistics.long_ctx_wait = long_waits_;
    socket.publish(statistics);
    bool changed = socket.delivered.exchange(connection_.released()) != connection_.released();

    Phase phase = was_established_ ? Phase::kConnected : Phase::kConnecting;
    if (connection_.state() == State::kEnded) {
        give_input(socket);
        phase = was_established_ ? Phase::kEnded : Phase::kFailed;
        socket.error = was_established_ || connection_.error() != 0 ? connection_.error() : ECONNABORTED;
    }
    if (socket.phase.exchange(phase) != phase) {
        changed = true;
        xarn_log_verbose("Session %08X with %s %s (errno=%d, rtt=%" PRIu64 " usec, mss=%" PRIu64 ", sent=%" PRIu64
                         ", received=%" PRIu64 ", retransmitted=%" PRIu64 ").",
                         session_, route_.peer.text().c_str(), phase == Phase::kConnected ? "connected" : "ended",
                         connection_.error(), statistics.rtt, statistics.mss, statistics.acknowledged,
                         statistics.received, statistics.retransmitted);
    }
    if (changed)
        socket.writable.notify();
}

}  // namespace xarn

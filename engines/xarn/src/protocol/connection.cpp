#include "engines/xarn/src/protocol/connection.h"

#include <utility>

namespace xarn {

using std::chrono::minutes;
using std::chrono::seconds;

namespace {

constexpr Duration kConnectLimit = minutes(2);
constexpr Duration kAcceptLimit = seconds(30);
/// For an open connection that gets no answer; applications have their own, shorter time-outs.
constexpr Duration kSilenceLimit = minutes(15);
/// For data that does not get through after `close`.
constexpr Duration kClosingLimit = seconds(30);
/// Keeps the mappings of NAT routers and firewalls alive.
constexpr Duration kKeepAlive = seconds(10);
constexpr unsigned kAttemptsToDoubtSize = 4;

std::uint64_t microseconds_of(Duration duration) noexcept {
    return static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::microseconds>(duration).count());
}

}  // namespace

Connection::Connection(Connect connect, std::uint32_t session, SendFunction send, Time now)
    : Connection(State::kConnecting, session, connect.port, std::move(send), now) {}

Connection::Connection(Accept accept, std::uint32_t session, SendFunction send, Time now)
    : Connection(State::kAccepting, session, accept.token, std::move(send), now) {}

Connection::Connection(State state, std::uint32_t session, std::uint64_t handshake_value, SendFunction send, Time now)
    : session_(session), send_(std::move(send)), handshake_value_(handshake_value) {
    enter(state, now);
    configure(settings_);
}

void Connection::configure(const Settings& settings) {
    outgoing_.set_mode(settings.mode);
    outgoing_.set_pacing(settings.pacing);
    incoming_.set_limit(settings.receive_limit);
    if (settings.segment_size != settings_.segment_size && settings.segment_size != 0)
        search_.assume(settings.segment_size);
    else if (settings.route_ceiling != settings_.route_ceiling && settings.segment_size == 0)
        search_.search(settings.route_ceiling);
    path_.segment_size = search_.size();
    settings_ = settings;
}

void Connection::receive(const Packet& packet, Time now) {
    if (packet.session != session_ || !handle(packet, now))
        return;
    ++packets_received_;
    last_heard_ = now;
}

bool Connection::handle(const Packet& packet, Time now) {
    if (packet.type == PacketType::kReset) {
        on_unreachable();
        return true;
    }
    switch (state_) {
    case State::kConnecting:
    case State::kConfirming: return handle_as_client(packet, now);
    case State::kAccepting: return handle_as_server(packet, now);
    case State::kEstablished: return handle_established(packet, now);
    case State::kEnded: return handle_ended(packet);
    }
    return false;
}

bool Connection::handle_as_client(const Packet& packet, Time now) {
    if (state_ == State::kConnecting) {
        if (packet.type != PacketType::kAccept)
            return false;
        path_.round_trip.guess(now - state_since_);
        handshake_value_ = packet.sequence;
        enter(State::kConfirming, now);
        return true;
    }
    if (!handle_established(packet, now))
        return false;
    enter(State::kEstablished, now);
    return true;
}

bool Connection::handle_as_server(const Packet& packet, Time now) {
    // One answer a question and no repeats, so that a forged address is sent no more than the forger sent.
    if (packet.type == PacketType::kConnect) {
        send(PacketType::kAccept, handshake_value_);
        return true;
    }
    if (packet.type != PacketType::kConfirm || !handle_established(packet, now))
        return false;
    path_.round_trip.guess(now - state_since_);
    enter(State::kEstablished, now);
    return true;
}

bool Connection::handle_established(const Packet& packet, Time now) {
    bool valid = true;
    switch (packet.type) {
    case PacketType::kAck: {
        const std::uint64_t released_before = released();
        valid = outgoing_.on_ack(packet.sequence, packet.feedback, now);
        if (closing_since_ && released() != released_before)
            closing_since_ = now;
        return valid;
    }
    case PacketType::kProbeAck: search_.on_probe_ack(static_cast<std::uint32_t>(packet.sequence), now); return true;
    case PacketType::kProbe:
        if (!packet.payload.empty())
            send(PacketType::kProbeAck, packet.sequence);
        break;
    case PacketType::kConfirm:
        valid = packet.sequence == handshake_value_ && outgoing_.on_ack(0, packet.feedback, now);
        break;
    case PacketType::kData: valid = incoming_.on_data(packet.sequence, packet.payload); break;
    case PacketType::kClose: valid = incoming_.on_end(packet.sequence); break;
    default: return false;
    }
    ack_due_ |= valid;
    return valid;
}

/// The peer may have missed the last acknowledgement, or may be writing to a reader that is gone.
bool Connection::handle_ended(const Packet& packet) {
    if (packet.type != PacketType::kData && packet.type != PacketType::kClose)
        return false;
    if (incoming_.is_complete())
        send_feedback(PacketType::kAck, incoming_.acknowledged());
    else
        send(PacketType::kReset, 0);
    return true;
}

void Connection::on_unreachable() noexcept {
    end(state_ == State::kEstablished ? ECONNRESET : ECONNREFUSED);
}

void Connection::close() noexcept {
    outgoing_.finish();
    if (state_ == State::kConnecting || state_ == State::kAccepting)
        end(0);
}

void Connection::enter(State state, Time now) {
    state_ = state;
    state_since_ = last_heard_ = last_call_ = now;
    calls_made_ = 0;
}

void Connection::end(int error) noexcept {
    if (std::exchange(state_, State::kEnded) != State::kEnded)
        error_ = error;
}

void Connection::poll(Time now) {
    if (now >= give_up_at())
        end(ETIMEDOUT);
    if (state_ == State::kConnecting || state_ == State::kConfirming)
        poll_handshake(now);
    else if (state_ == State::kEstablished)
        poll_established(now);
}

void Connection::poll_handshake(Time now) {
    if (now < deadline())
        return;
    if (state_ == State::kConnecting)
        send(PacketType::kConnect, handshake_value_);
    else
        send_feedback(PacketType::kConfirm, handshake_value_);
    last_call_ = now;
    ++calls_made_;
}

void Connection::poll_established(Time now) {
    const bool closing = outgoing_.is_finished();
    if (closing)
        incoming_.skip();
    if (std::exchange(ack_due_, false) || incoming_.has_window_news())
        send_feedback(PacketType::kAck, incoming_.acknowledged());
    // A peer that has closed reads no more, so there is nothing to deliver to it.
    if (closing && (outgoing_.is_delivered() || incoming_.is_complete()))
        return end(0);
    if (closing && !closing_since_)
        closing_since_ = now;

    send_segments(now);
    if (const std::optional<std::uint32_t> size = search_.next_probe(now, path_.round_trip))
        send(PacketType::kProbe, *size, *size);

    if (!outgoing_.waits_for_window())
        calls_made_ = 0;
    if (now >= ping_at()) {
        send(PacketType::kProbe, 0);
        last_call_ = now;
        ++calls_made_;
    }
}

void Connection::send_segments(Time now) {
    path_.segment_size = search_.size();
    outgoing_.run_timers(now);
    while (const std::optional<SendStream::Transmission> next = outgoing_.next_transmission(now)) {
        const PacketType type = next->size > 0 ? PacketType::kData : PacketType::kClose;
        outgoing_.copy(next->offset, write_packet(datagram_, {type, session_, next->offset}, next->size));
        transmit();
        if (next->attempt >= kAttemptsToDoubtSize && next->size > kBaseSegmentSize)
            search_.doubt();
    }
}

/// A ping draws an acknowledgement, and with it the peer's window, in case its news of room was lost.
Time Connection::ping_at() const {
    const Duration pause = outgoing_.waits_for_window() ? path_.round_trip.timeout(calls_made_) : kKeepAlive;
    return std::max(last_heard_, last_call_) + pause;
}

Time Connection::give_up_at() const {
    switch (state_) {
    case State::kConnecting:
    case State::kConfirming: return state_since_ + kConnectLimit;
    case State::kAccepting: return state_since_ + kAcceptLimit;
    case State::kEnded: return kNever;
    case State::kEstablished: break;
    }
    return closing_since_ ? *closing_since_ + kClosingLimit : last_heard_ + kSilenceLimit;
}

Time Connection::deadline() const {
    switch (state_) {
    case State::kConnecting:
    case State::kConfirming:
        return calls_made_ == 0 ? last_call_ : last_call_ + path_.round_trip.timeout(calls_made_ - 1);
    case State::kEstablished: return std::min({outgoing_.deadline(), search_.deadline(), ping_at(), give_up_at()});
    default: return give_up_at();
    }
}

void Connection::send(PacketType type, std::uint64_t sequence, std::size_t padding) {
    write_packet(datagram_, {type, session_, sequence}, padding);
    transmit();
}

void Connection::send_feedback(PacketType type, std::uint64_t sequence) {
    write_packet(datagram_, {type, session_, sequence}, incoming_.make_feedback());
    transmit();
}

void Connection::transmit() {
    ++packets_sent_;
    send_(datagram_);
}

Statistics Connection::statistics() const {
    Statistics statistics;
    outgoing_.report(statistics);
    statistics.rtt = microseconds_of(path_.round_trip.smoothed());
    statistics.min_rtt = microseconds_of(path_.round_trip.minimum());
    statistics.mss = search_.size();
    statistics.received = incoming_.bytes_received();
    statistics.packets_sent = packets_sent_;
    statistics.packets_received = packets_received_;
    statistics.progress = statistics.acknowledged + statistics.received;
    return statistics;
}

}  // namespace xarn

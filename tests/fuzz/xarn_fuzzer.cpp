// The datagrams that reach one end of a Xarn connection. The first byte picks the end and its settings. Each step after
// it is a byte for the time that passes, one for what the application does, two for a length, and the datagram.

#include <algorithm>

#include "engines/xarn/src/protocol/connection.h"
#include "tests/fuzz/harness.h"

namespace fuzz {
namespace {

using xarn::Connection;

constexpr unsigned kServer = 0x01;
constexpr unsigned kPaced = 0x02;
constexpr unsigned kSmallWindow = 0x04;
constexpr unsigned kCongestionShift = 3;
constexpr unsigned kCongestionModes = 4;

constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWrite = 0x02;
constexpr std::uint8_t kWriteMuch = 0x04;
constexpr std::uint8_t kClose = 0x80;
constexpr std::uint8_t kUnreachable = 0x40;

constexpr std::size_t kStepSize = 4;
constexpr std::uint32_t kSession = 7;

std::uint8_t stream_byte(std::uint64_t offset) {
    constexpr std::uint64_t kPrime = 251;
    return static_cast<std::uint8_t>(offset % kPrime);
}

/// A connection, its application and its clock.
class End {
public:
    explicit End(unsigned mode) {
        const auto send = [this](ByteView datagram) {
            require(xarn::parse_packet(datagram).has_value(), "what is sent is well formed");
            sent.push_back(copy_of(datagram));
        };
        if (mode & kServer)
            connection_.emplace(Connection::Accept{.token = 42}, kSession, send, now_);
        else
            connection_.emplace(Connection::Connect{.port = 874}, kSession, send, now_);
        connection_->configure(
            {.mode = static_cast<xarn::CongestionMode>((mode >> kCongestionShift) % kCongestionModes),
             .pacing = (mode & kPaced) != 0,
             .receive_limit = mode & kSmallWindow ? 2'048U : 1U << 20,
             .route_ceiling = 600});
    }

    /// `wait` is logarithmic, from a microsecond to a minute.
    void step(std::uint8_t wait, std::uint8_t actions, ByteView datagram) {
        now_ += std::chrono::microseconds(1 << wait % 27);
        receive(copy_of(datagram));
        if (connection_->state() == Connection::State::kEstablished && !closed_)
            act(actions);
        if (actions & kUnreachable)
            connection_->on_unreachable();
        connection_->poll(now_);
        connection_->deadline();
        connection_->statistics();
        require(connection_->released() <= written_, "no more is released than was written");
    }

    bool has_exchanged_data() const { return read_ > 0 && connection_->released() > 0; }

    std::vector<Bytes> sent;

private:
    /// A payload is replaced by what belongs at its offset, so that a byte delivered in the wrong place shows.
    void receive(Bytes datagram) {
        const std::optional<xarn::Packet> packet = xarn::parse_packet(datagram);
        if (!packet)
            return;
        for (std::size_t i = 0; packet->type == xarn::PacketType::kData && i < packet->payload.size(); ++i)
            datagram[xarn::kHeaderSize + i] = stream_byte(packet->sequence + i);
        connection_->receive(*packet, now_);
    }

    void act(std::uint8_t actions) {
        if (actions & kRead) {
            std::array<std::uint8_t, 1'000> buffer;
            for (const std::uint8_t byte : std::span(buffer).first(connection_->read(buffer)))
                require(byte == stream_byte(read_++), "the stream arrives as it was sent");
        }
        if (actions & kWrite) {
            const Bytes bytes(actions & kWriteMuch ? 8'000 : 20);
            connection_->write(bytes);
            written_ += bytes.size();
        }
        closed_ = (actions & kClose) != 0;
        if (closed_)
            connection_->close();
    }

    xarn::Time now_ = xarn::Time() + std::chrono::hours(1);
    std::optional<Connection> connection_;
    std::uint64_t read_ = 0;
    std::uint64_t written_ = 0;
    bool closed_ = false;
};

/// Segments far ahead of the stream, each behind a gap: more islands than an acknowledgement can list.
std::vector<Bytes> scattered_segments() {
    constexpr std::uint64_t kAhead = 1'000;
    constexpr std::uint64_t kIslands = xarn::Feedback::kMaxRanges + 9;
    std::vector<Bytes> datagrams(kIslands);
    for (std::uint64_t island = 0; island < kIslands; ++island)
        xarn::write_packet(datagrams[island], {xarn::PacketType::kData, kSession, kAhead + 2 * island}, 1);
    return datagrams;
}

/// What one end goes through in a short talk with a real peer, in which a datagram is lost and, if `scattered`,
/// segments arrive far ahead of the stream.
Bytes record_talk(unsigned mode, bool scattered = false) {
    constexpr std::uint8_t kSixteenMilliseconds = 14;
    constexpr int kRounds = 12;
    constexpr int kLossyRound = 4;

    Bytes script{static_cast<std::uint8_t>(mode)};
    End end(mode);
    End peer(mode ^ kServer);
    for (int round = 0; round < kRounds; ++round) {
        const auto actions = static_cast<std::uint8_t>(round < kRounds - 3 ? kRead | kWrite : kClose);
        for (const Bytes& datagram : std::exchange(end.sent, {})) {
            if (round != kLossyRound)
                peer.step(0, 0, datagram);
        }
        peer.step(kSixteenMilliseconds, actions, {});

        const auto play = [&](std::uint8_t wait, std::uint8_t doing, ByteView datagram) {
            std::array<std::uint8_t, kStepSize> step{wait, doing};
            zelt::store_little_endian(&step[2], static_cast<std::uint16_t>(datagram.size()));
            zelt::append(script, step);
            zelt::append(script, datagram);
            end.step(wait, doing, datagram);
        };
        for (const Bytes& datagram : std::exchange(peer.sent, {}))
            play(0, 0, datagram);
        if (scattered && round == kLossyRound) {
            for (const Bytes& datagram : scattered_segments())
                play(0, 0, datagram);
        }
        play(kSixteenMilliseconds, actions, {});
    }
    return script;
}

}  // namespace

bool take(ByteView input) {
    End end(input.front());
    for (input = input.subspan(1); input.size() >= kStepSize; end.sent.clear()) {
        const std::size_t length =
            std::min<std::size_t>(zelt::load_little_endian<std::uint16_t>(&input[2]), input.size() - kStepSize);
        end.step(input[0], input[1], input.subspan(kStepSize, length));
        input = input.subspan(kStepSize + length);
    }
    return end.has_exchanged_data();
}

std::vector<Bytes> make_seeds() {
    return {record_talk(0), record_talk(kServer | kPaced), record_talk(0, /*scattered=*/true)};
}

}  // namespace fuzz

#include "engines/xarn/src/protocol/packet.h"

#include <algorithm>
#include <limits>

namespace xarn {

using zelt::load_little_endian;
using zelt::store_little_endian;

namespace {

constexpr std::array<std::uint8_t, 3> kMagic{0x2E, 0xAC, 0xF1};
constexpr std::size_t kMagicAt = 1;
constexpr std::size_t kSessionAt = 4;
constexpr std::size_t kSequenceAt = 8;
constexpr std::size_t kOffsetSize = sizeof(std::uint64_t);
constexpr std::size_t kRangeSize = 2 * kOffsetSize;
static_assert(kOffsetSize + Feedback::kMaxRanges * kRangeSize <= kBaseSegmentSize);

/// The ranges must lie above `arrived`, in order and apart.
bool parse_feedback(zelt::ByteView payload, std::uint64_t arrived, Feedback& feedback) noexcept {
    if (payload.size() % kRangeSize != kOffsetSize || payload.size() / kRangeSize > Feedback::kMaxRanges)
        return false;
    feedback.window_end = load_little_endian<std::uint64_t>(payload.data());
    for (std::size_t at = kOffsetSize; at < payload.size(); at += kRangeSize) {
        const Range range{load_little_endian<std::uint64_t>(&payload[at]),
                          load_little_endian<std::uint64_t>(&payload[at + kOffsetSize])};
        if (range.begin <= arrived || range.end <= range.begin)
            return false;
        feedback.range_storage[feedback.range_count++] = range;
        arrived = range.end;
    }
    return arrived < kMaxOffset && feedback.window_end < kMaxOffset;
}

bool parse_body(Packet& packet) noexcept {
    const std::size_t size = packet.payload.size();
    switch (packet.type) {
    case PacketType::kConnect: return size == 0 && packet.sequence <= std::numeric_limits<std::uint16_t>::max();
    case PacketType::kAccept: return size == 0;
    case PacketType::kConfirm: return size == kOffsetSize && parse_feedback(packet.payload, 0, packet.feedback);
    case PacketType::kData: return size > 0 && packet.sequence < kMaxOffset;
    case PacketType::kClose: return size == 0 && packet.sequence < kMaxOffset;
    case PacketType::kAck: return parse_feedback(packet.payload, packet.sequence, packet.feedback);
    case PacketType::kProbe: return size == packet.sequence;
    case PacketType::kProbeAck: return size == 0 && packet.sequence <= kMaxSegmentSize;
    case PacketType::kReset: return size == 0 && packet.sequence == 0;
    }
    return false;
}

}  // namespace

std::optional<Header> parse_header(zelt::ByteView datagram) noexcept {
    if (datagram.size() < kHeaderSize || !std::ranges::equal(datagram.subspan(kMagicAt, kMagic.size()), kMagic))
        return std::nullopt;
    return Header{PacketType{datagram[0]}, load_little_endian<std::uint32_t>(&datagram[kSessionAt]),
                  load_little_endian<std::uint64_t>(&datagram[kSequenceAt])};
}

std::optional<Packet> parse_packet(zelt::ByteView datagram) noexcept {
    const std::optional<Header> header = parse_header(datagram);
    if (!header || datagram.size() > kMaxDatagramSize)
        return std::nullopt;
    Packet packet{*header, datagram.subspan(kHeaderSize), {}};
    return parse_body(packet) ? std::optional(packet) : std::nullopt;
}

zelt::MutableByteView write_packet(zelt::Bytes& datagram, const Header& header, std::size_t payload_size) {
    datagram.assign(kHeaderSize + payload_size, 0);
    datagram[0] = static_cast<std::uint8_t>(header.type);
    std::ranges::copy(kMagic, &datagram[kMagicAt]);
    store_little_endian(&datagram[kSessionAt], header.session);
    store_little_endian(&datagram[kSequenceAt], header.sequence);
    return zelt::MutableByteView(datagram).subspan(kHeaderSize);
}

void write_packet(zelt::Bytes& datagram, const Header& header, const Feedback& feedback) {
    std::uint8_t* to = write_packet(datagram, header, kOffsetSize + feedback.range_count * kRangeSize).data();
    const auto put = [&to](std::uint64_t offset) {
        store_little_endian(to, offset);
        to += kOffsetSize;
    };
    put(feedback.window_end);
    for (const Range& range : feedback.ranges()) {
        put(range.begin);
        put(range.end);
    }
}

}  // namespace xarn

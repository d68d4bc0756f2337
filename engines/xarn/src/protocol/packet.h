#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/core/bytes.h"

namespace xarn {

inline constexpr std::size_t kHeaderSize = 16;
/// What any path carries: a 576-byte IP packet, less the IPv6, UDP and Xarn headers.
inline constexpr std::uint32_t kBaseSegmentSize = 512;
inline constexpr std::size_t kMaxDatagramSize = 16'384;
inline constexpr std::uint32_t kMaxSegmentSize = kMaxDatagramSize - kHeaderSize;
/// Stream offsets stay below this, so that no sum of them overflows.
inline constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << 62;

/// Each with the meaning of its sequence value.
enum class PacketType : std::uint8_t {
    kConnect = 1,  ///< The logical port.
    kAccept,       ///< A random token.
    kConfirm,      ///< The token again.
    kData,         ///< The stream offset of the payload.
    kClose,        ///< The length of the stream. Its end is acknowledged like one more byte.
    kAck,          ///< The offset below which everything has arrived.
    kProbe,        ///< The size of the payload, which is padding.
    kProbeAck,     ///< The size of the probe.
    kReset,        ///< Zero.
};

struct Header {
    PacketType type;
    std::uint32_t session;
    std::uint64_t sequence;
};

/// The stream offsets from `begin` up to, but without, `end`.
struct Range {
    std::uint64_t begin;
    std::uint64_t end;
};

/// The payload of `kAck` and, without ranges, of `kConfirm`.
struct Feedback {
    /// As many as fit into a segment of the base size.
    static constexpr std::size_t kMaxRanges = 31;

    std::span<const Range> ranges() const noexcept { return {range_storage.data(), range_count}; }

    std::uint64_t window_end = 0;  ///< Payload may be sent up to this offset.
    std::size_t range_count = 0;
    std::array<Range, kMaxRanges> range_storage;  ///< What has arrived behind a gap, ascending.
};

/// A datagram that is well formed. Whether it makes sense for its connection is the connection's business.
struct Packet : Header {
    zelt::ByteView payload;  ///< Points into the datagram.
    Feedback feedback;
};

/// Needs only the first `kHeaderSize` bytes, as an ICMP error quotes them.
std::optional<Header> parse_header(zelt::ByteView datagram) noexcept;
std::optional<Packet> parse_packet(zelt::ByteView datagram) noexcept;

/// Starts a datagram afresh, with a zeroed payload of the given size, and returns that payload.
zelt::MutableByteView write_packet(zelt::Bytes& datagram, const Header& header, std::size_t payload_size = 0);
void write_packet(zelt::Bytes& datagram, const Header& header, const Feedback& feedback);

}  // namespace xarn

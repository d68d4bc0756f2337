#pragma once

// The groups of values that a session's properties hold.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace _kiv::proto {

/// Bits of the options word that a HELLO carries. The low ones are the operation's own.
namespace session_option {

inline constexpr std::uint32_t kNoApplicationIO = 0x8000'0000;
/// Document roots judge a file by its canonical path.
inline constexpr std::uint32_t kResolvePaths = 0x2000'0000;

}  // namespace session_option

/// The made-up files of a run that tests the transport and touches no disk.
struct NoApplicationIO {
    std::uint32_t file_count = 0;
    std::uint64_t file_size = 0;
    // Sent only to a peer that has `Feature::kNoApplicationIO`.
    bool flag_a = false;
    bool flag_b = false;
    bool flag_c = false;
    std::uint32_t extra = 0;
};

struct DigestSpec {
    std::uint8_t algorithm = 0;
    std::uint16_t bits = 0;
};

struct CompressionSpec {
    std::uint8_t algorithm = 0;
    std::uint16_t level = 0;  ///< One bit of the set that was offered.
    bool header_compress = false;
    bool content_compress = false;
};

struct CipherSpec {
    std::uint8_t cipher = 0;  ///< 0 until one is decided.
    bool header_encrypt = false;
    bool content_encrypt = false;
    bool option = false;
    bool mac_disabled = false;
};

/// A directory under which the serving side lets operations work, and what it lets them do there.
struct DocumentRootSetting {
    struct Rights {
        bool read = false;
        bool write = false;
        bool overwrite = false;
        bool remove = false;

        bool operator==(const Rights&) const = default;
    };

    std::string name;
    std::string path;
    Rights rights;
};

/// The script that the serving side runs after an operation, and where the files that it reads are made.
struct CallbackFiles {
    bool enabled = false;
    std::string script = {};
    std::string directory = {};
};

struct TcpConnectionSettings {
    std::string congestion_control = {};
    std::uint64_t send_buffer = 0;  ///< 0 leaves the size to the kernel.
};

struct XarnConnectionSettings {
    /// What an end point over Xarn keeps of these.
    std::int64_t creation_value() const noexcept { return static_cast<std::int64_t>(target_throughput); }

    std::string congestion_control = {};
    std::uint64_t send_buffer = 0;
    std::uint64_t receive_buffer = 0;
    std::int32_t mss = 0;
    bool pace_control = false;
    std::uint64_t target_throughput = 0;
    std::uint64_t extension_buffer_size = 0;
};

struct WebSocketConnectionSettings {
    bool plain = false;  ///< Without TLS.
    bool ignore_certificate_cn_invalid = false;
    bool ignore_certificate_date_invalid = false;
    bool ignore_unknown_ca = false;
    bool ignore_revocation = false;
    std::string options = {};
    std::string cipher_suites = {};
    std::string cipher_list = {};
    std::string ca_certificate_file = {};
    bool proxy_direct = false;
    std::string proxy = {};
    std::string no_proxy = {};
};

/// How the primary channel was connected, so that the secondary ones can be connected in the same way.
struct ConnectionSettings {
    std::uint32_t timeout = 0;  ///< Seconds; 0 is none.
    TcpConnectionSettings tcp = {};
    XarnConnectionSettings xarn = {};
    WebSocketConnectionSettings ws = {};
};

/// Where one secondary channel is to connect to, and over which transports it may.
struct SecondaryChannelAddress {
    std::uint16_t port = 0;
    bool tcp = false;
    bool xarn = false;
    std::uint16_t xarn_port = 0;
    bool wss = false;
    bool ws = false;
    std::string hostname = {};  ///< Empty: the session's remote host.

    bool operator==(const SecondaryChannelAddress&) const = default;
};

/// The transport of one connection.
enum class Transport : std::uint8_t { kTcp, kXarn, kWebSocket, kSecureWebSocket };

constexpr bool is_web_socket(Transport transport) noexcept {
    return transport == Transport::kWebSocket || transport == Transport::kSecureWebSocket;
}

/// One connection's way: over what, and where to.
struct ChannelRoute {
    Transport transport = Transport::kTcp;
    std::string hostname = {};  ///< Empty: the session's remote host.
    std::uint16_t port = 0;
    std::uint16_t xarn_port = 0;
};

/// Of the transports that the address offers, the one that a client takes: Xarn first, then WebSocket, then
/// WebSocket over TLS, and TCP last. None when it offers none.
std::optional<ChannelRoute> route_of(const SecondaryChannelAddress& address);

/// Channels that a server offers at one address.
struct KivpSessionSecondaryChannelServiceProperties {
    /// Takes all of them over, and logs them.
    void setup(KivpSessionSecondaryChannelServiceProperties values);
    /// Keeps only the host name.
    void reset() { *this = {.address = {.hostname = std::move(address.hostname)}}; }

    /// How many. The primary channel is one of the first service's.
    std::uint16_t mcd = 0;
    SecondaryChannelAddress address = {};
    /// With Xarn, each channel takes the ports after those of the one before.
    bool multi_port = false;
};

}  // namespace _kiv::proto

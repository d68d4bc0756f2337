#pragma once

// The settings that travel from the configuration through a command to its end point, each family written once: the
// configuration key that gives it, the unit of that key, and its accessors in the command and in the node. Each layer
// copies a family by a loop over its table; a setting that is in the table cannot be forgotten on the way.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kiv/command/command_properties.h"
#include "operation/endpoints/initiator_properties.h"

namespace kiv::_spi {

using Command = command::KivCommandProperties;
using Node = _kiv::node::KivnInitiatorProperties;

/// A value that means the same at every layer, and is copied as it is.
template <class Value>
struct Setting {
    std::string_view key;
    _prop::Result<Value> (Command::*get)() const;
    void (Command::*set)(Value);
    const Value& (Node::*get_node)() const;
    void (Node::*set_node)(Value);

    void copy(const Command& from, Node& to) const { (to.*set_node)((from.*get)()); }
};

using Switch = Setting<bool>;
using Text = Setting<std::string>;

/// The checks of the server's certificate that a session may skip.
inline constexpr Switch kCertificateChecks[] = {
    {"IgnoreCertificateCNInvalid", &Command::is_ignore_certificate_cn_invalid,
     &Command::set_ignore_certificate_cn_invalid, &Node::get_ignore_certificate_cn_invalid,
     &Node::set_ignore_certificate_cn_invalid},
    {"IgnoreCertificateDateInvalid", &Command::is_ignore_certificate_date_invalid,
     &Command::set_ignore_certificate_date_invalid, &Node::get_ignore_certificate_date_invalid,
     &Node::set_ignore_certificate_date_invalid},
    {"IgnoreUnknownCA", &Command::is_ignore_unknown_ca, &Command::set_ignore_unknown_ca, &Node::get_ignore_unknown_ca,
     &Node::set_ignore_unknown_ca},
    {"IgnoreRevocation", &Command::is_ignore_revocation, &Command::set_ignore_revocation, &Node::get_ignore_revocation,
     &Node::set_ignore_revocation},
};

/// The same checks of the certificate of a secure WebSocket's server, all of which one command-line option skips.
inline constexpr Switch kWebSocketCertificateChecks[] = {
    {"WSSIgnoreCertificateCNInvalid", &Command::is_wss_ignore_certificate_cn_invalid,
     &Command::set_wss_ignore_certificate_cn_invalid, &Node::get_wss_ignore_certificate_cn_invalid,
     &Node::set_wss_ignore_certificate_cn_invalid},
    {"WSSIgnoreCertificateDateInvalid", &Command::is_wss_ignore_certificate_date_invalid,
     &Command::set_wss_ignore_certificate_date_invalid, &Node::get_wss_ignore_certificate_date_invalid,
     &Node::set_wss_ignore_certificate_date_invalid},
    {"WSSIgnoreUnknownCA", &Command::is_wss_ignore_unknown_ca, &Command::set_wss_ignore_unknown_ca,
     &Node::get_wss_ignore_unknown_ca, &Node::set_wss_ignore_unknown_ca},
    {"WSSIgnoreRevocation", &Command::is_wss_ignore_revocation, &Command::set_wss_ignore_revocation,
     &Node::get_wss_ignore_revocation, &Node::set_wss_ignore_revocation},
};

/// How the session judges the server and protects its messages.
inline constexpr Switch kTrustSwitches[] = {
    {"RequireServerCertificateSecurity", &Command::is_require_server_certificate_security,
     &Command::set_require_server_certificate_security, &Node::get_require_server_certificate_security,
     &Node::set_require_server_certificate_security},
    {"RejectFallbackServerCertificateSecurity", &Command::is_reject_fallback_server_certificate_security,
     &Command::set_reject_fallback_server_certificate_security, &Node::get_reject_fallback_server_certificate_security,
     &Node::set_reject_fallback_server_certificate_security},
    {"OCSPRevocationEnabled", &Command::is_ocsp_revocation_enabled, &Command::set_ocsp_revocation_enabled,
     &Node::get_ocsp_revocation_enabled, &Node::set_ocsp_revocation_enabled},
    {"DisableDataIntegrityChecking", &Command::is_disable_data_integrity_checking,
     &Command::set_disable_data_integrity_checking, &Node::get_disable_data_integrity_checking,
     &Node::set_disable_data_integrity_checking},
    {"AcceptDataIntegrityCheckingOnRejection", &Command::is_accept_data_integrity_checking_on_rejection,
     &Command::set_accept_data_integrity_checking_on_rejection, &Node::get_accept_data_integrity_checking_on_rejection,
     &Node::set_accept_data_integrity_checking_on_rejection},
};

/// The ways in which a user may log in.
inline constexpr Switch kLoginSwitches[] = {
    {"LocalPasswordAuthentication", &Command::is_local_password_authentication,
     &Command::set_local_password_authentication, &Node::get_local_password_authentication,
     &Node::set_local_password_authentication},
    {"PAMAuthentication", &Command::is_pam_authentication, &Command::set_pam_authentication,
     &Node::get_pam_authentication, &Node::set_pam_authentication},
    {"WinLogonUserAuthentication", &Command::is_win_logon_user_authentication,
     &Command::set_win_logon_user_authentication, &Node::get_winlogon_user_authentication,
     &Node::set_winlogon_user_authentication},
    {"PubkeyAuthentication", &Command::is_pubkey_authentication, &Command::set_pubkey_authentication,
     &Node::get_pubkey_authentication, &Node::set_pubkey_authentication},
    {"PubkeyAuthenticationPrior", &Command::is_pubkey_authentication_prior, &Command::set_pubkey_authentication_prior,
     &Node::get_pubkey_authentication_prior, &Node::set_pubkey_authentication_prior},
};

/// What the session compresses, how its transport paces itself, and what it records.
inline constexpr Switch kTuningSwitches[] = {
    {"HeaderCompress", &Command::is_header_compress, &Command::set_header_compress, &Node::get_header_compress,
     &Node::set_header_compress},
    {"ContentCompress", &Command::is_content_compress, &Command::set_content_compress, &Node::get_content_compress,
     &Node::set_content_compress},
    {"UdpTransportPaceControl", &Command::is_udp_transport_pace_control, &Command::set_udp_transport_pace_control,
     &Node::get_udp_transport_pace_control, &Node::set_udp_transport_pace_control},
    {"DisableRateControl", &Command::is_disable_rate_control, &Command::set_disable_rate_control,
     &Node::get_disable_rate_control, &Node::set_disable_rate_control},
    {"DisableInternalPerformanceProfiling", &Command::is_disable_internal_performance_profiling,
     &Command::set_disable_internal_performance_profiling, &Node::get_disable_internal_performance_profiling,
     &Node::set_disable_internal_performance_profiling},
    {"ApplicationStatLogSecurityEx", &Command::is_application_statistics_log_security_ex,
     &Command::set_application_statistics_log_security_ex, &Node::get_app_stat_log_security_ex,
     &Node::set_app_stat_log_security_ex},
};

/// Every family of switches.
inline constexpr std::span<const Switch> kSwitchFamilies[] = {kCertificateChecks, kWebSocketCertificateChecks,
                                                              kTrustSwitches, kLoginSwitches, kTuningSwitches};

/// The files that a login and a secure WebSocket read, and how that WebSocket speaks TLS.
inline constexpr Text kTexts[] = {
    {"PrivateKeySearchDir", &Command::get_private_key_search_dir, &Command::set_private_key_search_dir,
     &Node::get_private_key_search_dir, &Node::set_private_key_search_dir},
    {"PrivateKeyFile", &Command::get_private_key_file, &Command::set_private_key_file, &Node::get_private_key_file,
     &Node::set_private_key_file},
    {"WSSCACertificateFile", &Command::get_wss_ca_certificate_file, &Command::set_wss_ca_certificate_file,
     &Node::get_wss_ca_certificate_file, &Node::set_wss_ca_certificate_file},
    {"WSSOptions", &Command::get_wss_options, &Command::set_wss_options, &Node::get_wss_options,
     &Node::set_wss_options},
    {"WSSCipherSuites", &Command::get_wss_cipher_suites, &Command::set_wss_cipher_suites, &Node::get_wss_cipher_suites,
     &Node::set_wss_cipher_suites},
    {"WSSCipherList", &Command::get_wss_cipher_list, &Command::set_wss_cipher_list, &Node::get_wss_cipher_list,
     &Node::set_wss_cipher_list},
};

/// The unit in which a configuration key gives a number, which says how each layer takes it.
enum class Unit {
    kBytes,
    kBytesOrNoLimit,  ///< The largest amount that can be configured means no limit.
    kRate,            ///< Bytes a second, which the command and the node take in bits a second; too many is no limit.
    kThroughput,      ///< Bytes a second, kept so.
    kSeconds,
    kTimeout,  ///< Seconds; the node takes a negative time-out as none.
    kCount,
};

/// A number that the configuration gives unsigned and each layer holds in a type of its own.
struct Amount {
    std::string_view key;
    Unit unit;
    void (*set)(Command& to, std::uint64_t configured);
    void (*copy)(const Command& from, Node& to);
    // Each side's value as it is held, widened.
    std::int64_t (*get)(const Command& from);
    std::int64_t (*get_node)(const Node& from);
};

namespace detail {

template <class>
struct ArgumentOf;
template <class Class, class Value>
struct ArgumentOf<void (Class::*)(Value)> {
    using Type = Value;
};
template <class Class, class Value>
struct ArgumentOf<void (Class::*)(Value) noexcept> {
    using Type = Value;
};

/// A configured number in the command's terms. The command's numbers are signed; one too large for them must not come
/// out negative or small.
template <Unit unit, class Number>
Number requested(std::uint64_t configured) {
    constexpr auto kLargest = std::numeric_limits<Number>::max();
    if constexpr (unit == Unit::kRate)
        return std::cmp_greater(configured, kLargest / 8) ? Number{kNoLimit} : static_cast<Number>(configured * 8);
    else if constexpr (unit == Unit::kBytesOrNoLimit)
        return std::cmp_greater_equal(configured, kLargest) ? Number{kNoLimit} : static_cast<Number>(configured);
    else
        return static_cast<Number>(std::min<std::uint64_t>(configured, kLargest));
}

/// A command's number in the node's terms. The node's sizes are unsigned, so that no limit becomes the largest one.
template <Unit unit, class Number, class Requested>
Number for_node(Requested requested) {
    if constexpr (unit == Unit::kTimeout)
        return static_cast<Number>(std::max<Requested>(requested, 0));
    else
        return static_cast<Number>(requested);
}

}  // namespace detail

/// A row of an amounts table: the accessors of the setting in the command and in the node, and the unit that says how
/// it is carried from one to the next.
template <Unit unit, auto get, auto set, auto get_node, auto set_node>
constexpr Amount amount(std::string_view key) {
    using Requested = typename detail::ArgumentOf<decltype(set)>::Type;
    using Held = typename detail::ArgumentOf<decltype(set_node)>::Type;
    return {key,
            unit,
            [](Command& to, std::uint64_t configured) { (to.*set)(detail::requested<unit, Requested>(configured)); },
            [](const Command& from, Node& to) { (to.*set_node)(detail::for_node<unit, Held>((from.*get)())); },
            [](const Command& from) { return static_cast<std::int64_t>((from.*get)()); },
            [](const Node& from) { return static_cast<std::int64_t>((from.*get_node)()); }};
}

/// The limits of a session's transport, and the sizes and counts of its operation.
inline constexpr Amount kAmounts[] = {
    amount<Unit::kRate, &Command::get_max_send_rate, &Command::set_max_send_rate, &Node::get_max_send_rate,
           &Node::set_max_send_rate>("MaxSendRate"),
    amount<Unit::kRate, &Command::get_max_receive_rate, &Command::set_max_receive_rate, &Node::get_max_receive_rate,
           &Node::set_max_receive_rate>("MaxReceiveRate"),
    amount<Unit::kTimeout, &Command::get_transport_timeout, &Command::set_transport_timeout,
           &Node::get_transport_timeout, &Node::set_transport_timeout>("TransportTimeout"),
    amount<Unit::kBytesOrNoLimit, &Command::get_max_buffer_size, &Command::set_max_buffer_size,
           &Node::get_max_buffer_size, &Node::set_max_buffer_size>("MaxBufferSize"),
    amount<Unit::kBytesOrNoLimit, &Command::get_max_send_file_size, &Command::set_max_send_file_size,
           &Node::get_max_send_file_size, &Node::set_max_send_file_size>("MaxSendFileSize"),
    amount<Unit::kBytesOrNoLimit, &Command::get_max_receive_file_size, &Command::set_max_receive_file_size,
           &Node::get_max_receive_file_size, &Node::set_max_receive_file_size>("MaxReceiveFileSize"),
    amount<Unit::kBytes, &Command::get_init_header_block_size, &Command::set_init_header_block_size,
           &Node::get_init_header_block_size, &Node::set_init_header_block_size>("InitHeaderBlockSize"),
    amount<Unit::kBytes, &Command::get_init_content_block_size, &Command::set_init_content_block_size,
           &Node::get_init_content_block_size, &Node::set_init_content_block_size>("InitContentBlockSize"),
    amount<Unit::kBytes, &Command::get_max_header_block_size, &Command::set_max_header_block_size,
           &Node::get_max_header_block_size, &Node::set_max_header_block_size>("MaxHeaderBlockSize"),
    amount<Unit::kBytes, &Command::get_max_content_block_size, &Command::set_max_content_block_size,
           &Node::get_max_content_block_size, &Node::set_max_content_block_size>("MaxContentBlockSize"),
    amount<Unit::kCount, &Command::get_max_request_file_entry_at_once, &Command::set_max_request_file_entry_at_once,
           &Node::get_max_request_file_entry_at_once, &Node::set_max_request_file_entry_at_once>(
        "MaxRequestFileEntryAtOnce"),
    amount<Unit::kCount, &Command::get_file_lock_retries, &Command::set_file_lock_retries, &Node::get_file_lock_retries,
           &Node::set_file_lock_retries>("FileLockRetries"),
    amount<Unit::kSeconds, &Command::get_file_lock_retry_interval, &Command::set_file_lock_retry_interval,
           &Node::get_file_lock_retry_interval, &Node::set_file_lock_retry_interval>("FileLockRetryInterval"),
    amount<Unit::kBytes, &Command::get_udp_transport_extension_buffer_size,
           &Command::set_udp_transport_extension_buffer_size, &Node::get_udp_transport_extension_buffer_size,
           &Node::set_udp_transport_extension_buffer_size>("UdpTransportExtensionBufferSize"),
    amount<Unit::kThroughput, &Command::get_udp_transport_target_throughput,
           &Command::set_udp_transport_target_throughput, &Node::get_udp_transport_target_throughput,
           &Node::set_udp_transport_target_throughput>("UdpTransportTargetThroughput"),
};

}  // namespace kiv::_spi

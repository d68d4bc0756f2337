#pragma once

#include <span>
#include <vector>

#include "auth/stores/key_file_finder.h"
#include "cli/config/key.h"

namespace _kiv::_cli::_common::prop {

/// Every configuration key of the client tools with its default, its rule and how it is printed, in printing order. The
/// tables of api/spi/settings.h name the switches and amounts among them that a request takes.
class ClientKeys {
    using Boolean = Key<KivCLIBooleanProperty>;
    using Text = Key<KivCLIStringProperty>;
    using Integer = Key<KivCLIIntegerProperty>;
    using Unsigned = Key<KivCLIUIntegerProperty>;
    using Count = Key<KivCLISizeProperty>;
    using Bytes = Key<KivCLIULongProperty>;

    std::vector<ConfigurationKey*> keys_;

public:
    std::span<ConfigurationKey* const> keys() const noexcept { return keys_; }

    // clang-format off
    Boolean pubkey_authentication{keys_, {"PubkeyAuthentication", 1, "yes"}};
    Boolean win_logon_user_authentication{keys_, {"WinLogonUserAuthentication", 1, "yes"}};
    Boolean pam_authentication{keys_, {"PAMAuthentication", 1, "yes"}};
    Boolean local_password_authentication{keys_, {"LocalPasswordAuthentication", 1, "yes"}};
    Boolean require_server_certificate_security{keys_, {"RequireServerCertificateSecurity", 2, "yes"}};
    Boolean reject_fallback_server_certificate_security{keys_, {"RejectFallbackServerCertificateSecurity", 2, "yes"}};
    Boolean ignore_certificate_cn_invalid{keys_, {"IgnoreCertificateCNInvalid", 2, "no"}};
    Boolean ignore_certificate_date_invalid{keys_, {"IgnoreCertificateDateInvalid", 2, "no"}};
    Boolean ignore_unknown_ca{keys_, {"IgnoreUnknownCA", 2, "no"}};
    Boolean ignore_revocation{keys_, {"IgnoreRevocation", 2, "no"}};
    Boolean wss_ignore_certificate_cn_invalid{keys_, {"WSSIgnoreCertificateCNInvalid", 2, "no"}};
    Boolean wss_ignore_certificate_date_invalid{keys_, {"WSSIgnoreCertificateDateInvalid", 2, "no"}};
    Boolean wss_ignore_unknown_ca{keys_, {"WSSIgnoreUnknownCA", 2, "no"}};
    Boolean wss_ignore_revocation{keys_, {"WSSIgnoreRevocation", 2, "no"}};
    Text wss_options{keys_, {"WSSOptions", 2}};
    Text wss_cipher_suites{keys_, {"WSSCipherSuites", 2}};
    Text wss_cipher_list{keys_, {"WSSCipherList", 2}};
    Integer compress_level{keys_, {"CompressLevel", 1, "-1", Rule::kLevel}};
    Boolean header_compress{keys_, {"HeaderCompress", 2, "yes"}};
    Boolean content_compress{keys_, {"ContentCompress", 2, "yes"}};
    Boolean ocsp_revocation_enabled{keys_, {"OCSPRevocationEnabled", 2, "yes"}};
    Key<KivCLIStrictHostKeyCheckingProperty> strict_host_key_checking{keys_, {"StrictHostKeyChecking", 1, "ask"}};
    Key<KivCLIApplicationStatLogProperty> application_stat_log{keys_, {"ApplicationStatLog", 2, "yes"}};
    Key<KivCLITransportStatLogProperty> transport_stat_log{keys_, {"TransportStatLog", 2, "no"}};
    Text private_key_file{keys_,
        {.name = "PrivateKeyFile", .print_level = 1, .rule = Rule::kKeyPath,
         .default_path = auth::kDefaultPrivateKeyFile}};
    Text private_key_search_dir{keys_,
        {.name = "PrivateKeySearchDir", .print_level = 2, .default_path = "/etc/kiv/keys"}};
    Text ca_certificate_file{keys_,
        {.name = "CACertificateFile", .print_level = 2, .default_path = "/etc/kiv/cacert.pem"}};
    Text ca_certificate_path{keys_, {"CACertificatePath", 2}};
    Text ca_revocation_file{keys_, {.name = "CARevocationFile", .print_level = 2, .default_path = "/etc/kiv/crl.pem"}};
    Text ca_revocation_path{keys_, {"CARevocationPath", 2}};
    Text wss_ca_certificate_file{keys_, {"WSSCACertificateFile", 2}};
    // Read and shown, but nothing applies it: it accepts only the version that is spoken anyway.
    Unsigned protocol_version{keys_, {"ProtocolVersion", 2, "2", Rule::kVersion}};
    Count max_concurrent_thread{keys_, {"MaxConcurrentThread", 3, "0"}};
    Bytes udp_transport_extension_buffer_size{keys_,
        {.name = "UdpTransportExtensionBufferSize", .print_level = 3, .initial = "2147483648", .rule = Rule::kAmount,
         .printed_as = "UDPTransportExtensionBufferSize"}};
    Boolean assign_thread_udp_transport{keys_,
        {.name = "AssignThreadUDPTransport", .print_level = 3, .initial = "no", .form = Form::kOnlyIfChanged}};
    Boolean udp_transport_pace_control{keys_,
        {.name = "UdpTransportPaceControl", .print_level = 3, .initial = "yes", .form = Form::kOnlyIfChanged,
         .printed_as = "UDPTransportPaceControl"}};
    // Read and shown; no request takes it, so the kernel keeps its size.
    Bytes tcp_transport_socket_send_buffer{keys_,
        {.name = "TcpTransportSocketSendBuffer", .print_level = 3, .initial = "0", .rule = Rule::kAmountOrZero,
         .printed_as = "TCPTransportSocketSendBuffer"}};
    Count max_request_file_entry_at_once{keys_, {"MaxRequestFileEntryAtOnce", 3, "50"}};
    Bytes max_receive_file_size{keys_,
        {"MaxReceiveFileSize", 2, "9223372036854775807", Rule::kAmount, Form::kFileSize}};
    Bytes max_send_file_size{keys_, {"MaxSendFileSize", 2, "9223372036854775807", Rule::kAmount, Form::kFileSize}};
    Bytes max_buffer_size{keys_, {"MaxBufferSize", 2, "1073741824", Rule::kAmount}};
    Bytes max_receive_rate{keys_, {"MaxReceiveRate", 2, "1250000000", Rule::kAmount, Form::kRate}};
    Bytes max_send_rate{keys_, {"MaxSendRate", 2, "1250000000", Rule::kAmount, Form::kRate}};
    Bytes init_header_block_size{keys_, {"InitHeaderBlockSize", 3, "51200", Rule::kAmount}};
    Bytes init_content_block_size{keys_, {"InitContentBlockSize", 3, "1048576", Rule::kAmount}};
    Bytes max_header_block_size{keys_, {"MaxHeaderBlockSize", 3, "51200", Rule::kAmount}};
    Bytes max_content_block_size{keys_, {"MaxContentBlockSize", 3, "1048576", Rule::kAmount}};
    Unsigned transport_timeout{keys_, {"TransportTimeout", 1, "180", Rule::kUnsigned}};
    Boolean file_lock{keys_, {"FileLock", 2, "no"}};
    Unsigned file_lock_retries{keys_,
        {.name = "FileLockRetries", .print_level = 2, .initial = "0", .rule = Rule::kUnsigned,
         .alias = "FileLockTrials", .printed_as = "FileLockTrials"}};
    Unsigned file_lock_retry_interval{keys_,
        {.name = "FileLockRetryInterval", .print_level = 2, .initial = "3", .rule = Rule::kUnsigned,
         .alias = "FileLockTrialInterval", .printed_as = "FileLockTrialInterval"}};
    Key<KivCLIAcceptableCryptMethodProperty> acceptable_crypt_method{keys_,
        {.name = "AcceptableCryptMethod", .print_level = 1, .form = Form::kWithCipherHardware}};
    Key<KivCLIAcceptableDigestMethodProperty> acceptable_digest_method{keys_, {"AcceptableDigestMethod", 1}};
    Boolean disable_data_integrity_checking{keys_, {"DisableDataIntegrityChecking", 3, "no"}};
    Boolean accept_data_integrity_checking_on_rejection{keys_, {"AcceptDataIntegrityCheckingOnRejection", 3, "yes"}};
    Key<KivCLITransportCharEncodingProperty> transport_char_encoding{keys_, {"TransportCharEncoding", 2}};
    // Read and shown; no request takes it, so nothing applies it.
    Text host_encoding{keys_, {"HostEncoding", 2, "UTF8"}};
    Key<KivCLIApplicationLogProperty> application_log{keys_,
        {.name = "ApplicationLog", .print_level = 2, .initial = "INFO", .alias = "ApplicationLogLevel"}};
    Boolean xarn_verbose_log{keys_,
        {.name = "XarnVerboseLog", .print_level = 3, .initial = "no", .form = Form::kOnlyIfChanged}};
    Boolean disable_internal_performance_profiling{keys_,
        {.name = "DisableInternalPerformanceProfiling", .print_level = 3, .initial = "no",
         .form = Form::kOnlyIfChanged}};
    Boolean pubkey_authentication_prior{keys_, {"PubkeyAuthenticationPrior", 3, "yes"}};
    Boolean application_stat_log_security_ex{keys_, {"ApplicationStatLogSecurityEx", 3, "yes"}};
    // Read, never shown; no request takes it, so nothing applies it.
    Unsigned secondary_channel_concurrent_start_interval{keys_,
        {"SecondaryChannelConcurrentStartInterval", KeyRow::kNeverPrinted, "16", Rule::kUnsigned}};
    // Read, never shown; no request takes it, so nothing applies it.
    Bytes channel_bonding_filter_outbound_capacity{keys_,
        {"ChannelBondingFilterOutboundCapacity", KeyRow::kNeverPrinted, "2147483648", Rule::kAmount}};
    Bytes udp_transport_target_throughput{keys_,
        {"UdpTransportTargetThroughput", KeyRow::kNeverPrinted, "1250000000", Rule::kNotAccepted}};
    // No line may set it, and no request takes it, so nothing applies it.
    Text tcp_transport_congestion_control{keys_,
        {"TcpTransportCongestionControl", KeyRow::kNeverPrinted, "", Rule::kNotAccepted}};
    Boolean disable_rate_control{keys_, {"DisableRateControl", KeyRow::kNeverPrinted, "no", Rule::kNotAccepted}};
    // clang-format on
};

}  // namespace _kiv::_cli::_common::prop

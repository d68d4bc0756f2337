#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/codes.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::_prop {

/// A request to set, unset or get one of the server's environment variables.
class KivEnvironmentVariableModifierProperty {
public:
    KivEnvironmentVariableModifierProperty(std::uint8_t command, bool overwrite, std::string name, std::string value)
        : command_(command), overwrite_(overwrite), name_(std::move(name)), value_(std::move(value)) {}

    std::unique_ptr<KivEnvironmentVariableModifierProperty> clone() const;

    KIV_READING(std::uint8_t, get_command, command_);
    KIV_READING(bool, is_overwrite, overwrite_);
    KIV_READING(std::string, get_name, name_);
    KIV_READING(std::string, get_value, value_);
};

/// How a client connects to a server and talks to it. Sizes are in bytes, rates in bits a second, times in seconds. A
/// code or an index out of range throws `ZeltIllegalArgumentException` and changes nothing.
class ConnectValues {
protected:
    static constexpr char kSource[] = "kiv::_prop::KivSessionProperties";

public:
    static bool is_valid_transport_char_encoding(std::int32_t code) noexcept;
    static bool is_valid_digest_method(std::int32_t code) noexcept;
    static bool is_valid_crypt_method(std::int32_t code) noexcept;
    static bool is_valid_transport_type(std::int32_t code) noexcept;
    static bool is_valid_strict_host_key_checking(std::int32_t code) noexcept;

    void set_host(std::string host, std::uint16_t port) {
        host_ = std::move(host);
        port_ = port;
    }

    /// The password, or the pass phrase of the private key.
    const std::string& get_password() const noexcept { return password_.get(); }
    void set_password(std::string_view password) { password_ = WipedText(password); }

    // What is offered to the server, best first. A code that is there already keeps its place.
    void add_transport_char_encoding(std::int32_t code);
    bool has_transport_char_encoding(std::int32_t code) const noexcept;
    std::uint32_t get_transport_char_encoding_count() const noexcept { return count_of(encodings_); }
    std::int32_t get_transport_char_encoding_at(std::uint32_t index) const;
    void clear_transport_char_encodings() noexcept { encodings_.clear(); }

    void add_acceptable_digest_method(std::int32_t code);
    bool has_acceptable_digest_method(std::int32_t code) const noexcept;
    std::uint32_t get_acceptable_digest_method_count() const noexcept { return count_of(digest_methods_); }
    std::int32_t get_acceptable_digest_method_at(std::uint32_t index) const;
    void clear_acceptable_digest_methods() noexcept { digest_methods_.clear(); }

    void add_acceptable_crypt_method(std::int32_t code);
    bool has_acceptable_crypt_method(std::int32_t code) const noexcept;
    std::uint32_t get_acceptable_crypt_method_count() const noexcept { return count_of(crypt_methods_); }
    std::int32_t get_acceptable_crypt_method_at(std::uint32_t index) const;
    void clear_acceptable_crypt_methods() noexcept { crypt_methods_.clear(); }

    void add_environment_variable_modifier(std::uint8_t command, bool overwrite, std::string name, std::string value);
    bool has_environment_variable_modifiers() const noexcept { return !modifiers_.empty(); }
    void rewind_environment_variable_modifiers() noexcept { next_modifier_ = 0; }
    bool has_next_environment_variable_modifier() const noexcept { return next_modifier_ < modifiers_.size(); }
    /// Throws `ZeltIllegalStateException` at the end.
    KivEnvironmentVariableModifierProperty next_environment_variable_modifier();
    KIV_READING(std::vector<KivEnvironmentVariableModifierProperty>, get_environment_variable_modifiers, modifiers_);

    KIV_READING(std::string, get_host, host_);
    KIV_READING(std::uint16_t, get_port, port_);
    KIV_CODE(get_transport_type, set_transport_type, is_valid_transport_type, transport_type_, kTransportTcp);
    KIV_VALUE(std::int32_t, get_transport_timeout, set_transport_timeout, transport_timeout_, 180);
    // -1 is no limit. A command refuses 0 and the other negative rates, which let nothing through, unless rate control
    // is disabled.
    KIV_VALUE(std::int64_t, get_max_send_rate, set_max_send_rate, max_send_rate_, 10'000'000'000);
    KIV_VALUE(std::int64_t, get_max_receive_rate, set_max_receive_rate, max_receive_rate_, 10'000'000'000);
    KIV_VALUE(bool, is_no_earlier_server_compatibility, set_no_earlier_server_compatibility, no_earlier_server_);
    KIV_VALUE(std::int32_t, get_session_value, set_session_value, session_value_, -1);

    // Logging in.
    KIV_VALUE(std::string, get_user, set_user, user_);
    KIV_VALUE(std::string, get_private_key_search_dir, set_private_key_search_dir, private_key_search_dir_);
    KIV_VALUE(std::string, get_private_key_file, set_private_key_file, private_key_file_);
    KIV_VALUE(bool, is_local_password_authentication, set_local_password_authentication, local_password_, true);
    KIV_VALUE(bool, is_pam_authentication, set_pam_authentication, pam_, true);
    KIV_VALUE(bool, is_win_logon_user_authentication, set_win_logon_user_authentication, win_logon_user_, true);
    KIV_VALUE(bool, is_pubkey_authentication, set_pubkey_authentication, pubkey_, true);
    KIV_VALUE(bool, is_pubkey_authentication_prior, set_pubkey_authentication_prior, pubkey_prior_, true);

    // Trusting the server.
    KIV_CODE(get_strict_host_key_checking, set_strict_host_key_checking, is_valid_strict_host_key_checking,
             strict_host_key_checking_, kHostKeyCheckingAsk);
    KIV_VALUE(bool, is_require_server_certificate_security, set_require_server_certificate_security,
              require_certificate_, true);
    KIV_VALUE(bool, is_reject_fallback_server_certificate_security, set_reject_fallback_server_certificate_security,
              reject_fallback_, true);
    KIV_VALUE(bool, is_ocsp_revocation_enabled, set_ocsp_revocation_enabled, ocsp_revocation_, true);
    KIV_VALUE(bool, is_ignore_certificate_cn_invalid, set_ignore_certificate_cn_invalid, ignore_cn_);
    KIV_VALUE(bool, is_ignore_certificate_date_invalid, set_ignore_certificate_date_invalid, ignore_date_);
    KIV_VALUE(bool, is_ignore_unknown_ca, set_ignore_unknown_ca, ignore_unknown_ca_);
    KIV_VALUE(bool, is_ignore_revocation, set_ignore_revocation, ignore_revocation_);
    KIV_VALUE(bool, is_disable_data_integrity_checking, set_disable_data_integrity_checking, disable_integrity_);
    KIV_VALUE(bool, is_accept_data_integrity_checking_on_rejection, set_accept_data_integrity_checking_on_rejection,
              accept_integrity_on_rejection_, true);

    // Compression. The first switch governs the other three.
    KIV_VALUE(bool, is_compress, set_compress, compress_);
    KIV_VALUE(bool, is_header_compress, set_header_compress, header_compress_, true);
    KIV_VALUE(bool, is_content_compress, set_content_compress, content_compress_, true);
    KIV_VALUE(std::int32_t, get_compress_level, set_compress_level, compress_level_, -1);

    // Xarn. A segment size of -1 has it discovered.
    KIV_VALUE(std::uint16_t, get_xarn_port, set_xarn_port, xarn_port_, 65520);
    KIV_VALUE(std::string, get_xarn_congestion_mode, set_xarn_congestion_mode, xarn_congestion_mode_, "FAIR");
    KIV_VALUE(std::int64_t, get_xarn_send_buffer_size, set_xarn_send_buffer_size, xarn_send_buffer_, 100 << 20);
    KIV_VALUE(std::int64_t, get_xarn_receive_buffer_size, set_xarn_receive_buffer_size, xarn_receive_buffer_,
              200 << 20);
    KIV_VALUE(std::int32_t, get_xarn_mss, set_xarn_mss, xarn_mss_, -1);
    KIV_VALUE(bool, is_udp_transport_pace_control, set_udp_transport_pace_control, udp_pace_control_);

    // WebSocket: over TLS unless it is plain.
    KIV_VALUE(bool, is_ws_plain, set_ws_plain, ws_plain_);
    KIV_VALUE(bool, is_wss_ignore_certificate_cn_invalid, set_wss_ignore_certificate_cn_invalid, wss_ignore_cn_);
    KIV_VALUE(bool, is_wss_ignore_certificate_date_invalid, set_wss_ignore_certificate_date_invalid, wss_ignore_date_);
    KIV_VALUE(bool, is_wss_ignore_unknown_ca, set_wss_ignore_unknown_ca, wss_ignore_unknown_ca_);
    KIV_VALUE(bool, is_wss_ignore_revocation, set_wss_ignore_revocation, wss_ignore_revocation_);
    KIV_VALUE(std::string, get_wss_options, set_wss_options, wss_options_);
    KIV_VALUE(std::string, get_wss_cipher_suites, set_wss_cipher_suites, wss_cipher_suites_);
    KIV_VALUE(std::string, get_wss_cipher_list, set_wss_cipher_list, wss_cipher_list_);
    KIV_VALUE(std::string, get_wss_ca_certificate_file, set_wss_ca_certificate_file, wss_ca_certificate_file_);
    KIV_VALUE(bool, is_ws_proxy_direct, set_ws_proxy_direct, ws_proxy_direct_);
    KIV_VALUE(std::string, get_ws_proxy, set_ws_proxy, ws_proxy_);
    KIV_VALUE(std::string, get_ws_proxy_option, set_ws_proxy_option, ws_proxy_option_);

protected:
    WipedText password_;
    std::vector<std::int32_t> encodings_{kEncodingUtf8};
    std::vector<std::int32_t> digest_methods_{kDigestSha256, kDigestSha160};
    std::vector<std::int32_t> crypt_methods_{kCryptAes256Cbc, kCryptAes128Cbc};
    std::size_t next_modifier_ = 0;
};

/// Adds what a command offers and a terminal does not.
class SessionValues : public ConnectValues {
public:
    /// False when the code was not there.
    bool remove_acceptable_digest_method(std::int32_t code) { return std::erase(digest_methods_, code) > 0; }

    KIV_VALUE(std::int64_t, get_udp_transport_extension_buffer_size, set_udp_transport_extension_buffer_size,
              udp_extension_buffer_);
    KIV_VALUE(std::int64_t, get_udp_transport_target_throughput, set_udp_transport_target_throughput,
              udp_target_throughput_);
    KIV_VALUE(bool, is_disable_rate_control, set_disable_rate_control, disable_rate_control_);
    KIV_VALUE(bool, is_disable_internal_performance_profiling, set_disable_internal_performance_profiling,
              disable_profiling_);
    KIV_VALUE(bool, is_session_switch_a, set_session_switch_a, switch_a_);
    KIV_VALUE(bool, is_session_switch_b, set_session_switch_b, switch_b_);
    KIV_VALUE(bool, is_session_switch_c, set_session_switch_c, switch_c_);
};

/// The settings of a session as a value of their own.
class KivSessionProperties final : public SessionValues {
public:
    std::unique_ptr<KivSessionProperties> clone() const;
    KivSessionProperties& copy_values(const KivSessionProperties& other) { return *this = other; }
    void copy_environment_variable_modifiers(const KivSessionProperties& other);

    /// Keeps the host and port, the UDP tuning, the WebSocket texts and proxy, the profiling and compatibility
    /// switches, and the three session switches.
    void restore_defaults();
    /// Zeroes the numbers and switches. Texts and lists stay.
    void clear_values() noexcept;
};

}  // namespace kiv::_prop

#include "kiv/detail/field_macros_end.h"

/*
 * Checks, stores and resets the settings of a session. Codes for encodings, digests and ciphers
 * are checked against their range and then kept in lists without duplicates. Environment variable
 * modifiers form a list read through a cursor, `next_modifier_`, which moves by one for each
 * modifier handed out. Resetting either restores defaults around a set of kept fields or sets the
 * listed fields to zero.
 */
#include "kiv/prop/session_properties.h"

#include <algorithm>
#include <tuple>

#include "api/prop/method_names.h"

namespace kiv::_prop {
namespace {

using zelt::_rt::translate_bad_alloc;

bool contains(const std::vector<std::int32_t>& codes, std::int32_t code) noexcept {
    return std::ranges::find(codes, code) != codes.end();
}

// A repeated code keeps its first place: adding 3, 1 and 3 again leaves 3, 1.
void add_once(std::vector<std::int32_t>& codes, std::int32_t code) {
    if (!contains(codes, code))
        codes.push_back(code);
}

}  // namespace

std::unique_ptr<KivEnvironmentVariableModifierProperty> KivEnvironmentVariableModifierProperty::clone() const {
    return translate_bad_alloc("kiv::_prop::KivEnvironmentVariableModifierProperty",
                               [this] { return std::make_unique<KivEnvironmentVariableModifierProperty>(*this); });
}

// This and the other checks between two named constants hold only while the codes in between are
// consecutive, so a new code belongs inside the range or must move its end.
bool ConnectValues::is_valid_transport_char_encoding(std::int32_t code) noexcept {
    return code >= kEncodingUtf8 && code <= kEncodingUsAscii;
}

// The table has 13 names, so codes 0 to 12 pass and 13 does not. A name added to the table widens
// the range by itself.
bool ConnectValues::is_valid_digest_method(std::int32_t code) noexcept {
    return code >= 0 && code < std::ssize(kDigestMethodNames);
}

// The table has 22 names, so 21 is the last code that passes. `std::ssize` is signed, which keeps
// the comparison with a signed code free of conversions.
bool ConnectValues::is_valid_crypt_method(std::int32_t code) noexcept {
    return code >= 0 && code < std::ssize(kCryptMethodNames);
}

bool ConnectValues::is_valid_transport_type(std::int32_t code) noexcept {
    return code >= kTransportTcp && code <= kTransportWebSocket;
}

bool ConnectValues::is_valid_strict_host_key_checking(std::int32_t code) noexcept {
    return code >= kHostKeyCheckingNo && code <= kHostKeyCheckingAsk;
}

void ConnectValues::add_transport_char_encoding(std::int32_t code) {
    // The check runs before the list is touched, so a code it throws on is not stored.
    add_once(encodings_, checked(kSource, is_valid_transport_char_encoding, code));
}

bool ConnectValues::has_transport_char_encoding(std::int32_t code) const noexcept {
    return contains(encodings_, code);
}

std::int32_t ConnectValues::get_transport_char_encoding_at(std::uint32_t index) const {
    return entry_at(kSource, encodings_, index);
}

void ConnectValues::add_acceptable_digest_method(std::int32_t code) {
    add_once(digest_methods_, checked(kSource, is_valid_digest_method, code));
}

bool ConnectValues::has_acceptable_digest_method(std::int32_t code) const noexcept {
    return contains(digest_methods_, code);
}

std::int32_t ConnectValues::get_acceptable_digest_method_at(std::uint32_t index) const {
    return entry_at(kSource, digest_methods_, index);
}

void ConnectValues::add_acceptable_crypt_method(std::int32_t code) {
    add_once(crypt_methods_, checked(kSource, is_valid_crypt_method, code));
}

bool ConnectValues::has_acceptable_crypt_method(std::int32_t code) const noexcept {
    return contains(crypt_methods_, code);
}

std::int32_t ConnectValues::get_acceptable_crypt_method_at(std::uint32_t index) const {
    return entry_at(kSource, crypt_methods_, index);
}

void ConnectValues::add_environment_variable_modifier(std::uint8_t command, bool overwrite, std::string name,
                                                      std::string value) {
    // The strings are moved only inside the lambda, which holds them by reference and runs before
    // this call returns.
    translate_bad_alloc(kSource,
                        [&] { modifiers_.emplace_back(command, overwrite, std::move(name), std::move(value)); });
}

KivEnvironmentVariableModifierProperty ConnectValues::next_environment_variable_modifier() {
    if (!has_next_environment_variable_modifier())
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    // Hands out a copy and advances the cursor, so a later change to the list does not reach a
    // modifier already given.
    return modifiers_[next_modifier_++];
}

std::unique_ptr<KivSessionProperties> KivSessionProperties::clone() const {
    return translate_bad_alloc(kSource, [this] { return std::make_unique<KivSessionProperties>(*this); });
}

void KivSessionProperties::copy_environment_variable_modifiers(const KivSessionProperties& other) {
    modifiers_ = other.modifiers_;
    // The cursor counted positions in the old list, so it must start again with the new one.
    rewind_environment_variable_modifiers();
}

void KivSessionProperties::restore_defaults() {
    // The fields that outlive a reset are listed once and used for both sides of the assignment,
    // so source and target cannot get out of step.
    const auto kept = [](KivSessionProperties& values) {
        return std::tie(values.host_, values.port_, values.udp_extension_buffer_, values.udp_target_throughput_,
                        values.udp_pace_control_, values.wss_options_, values.wss_cipher_suites_,
                        values.wss_cipher_list_, values.wss_ca_certificate_file_, values.ws_proxy_direct_,
                        values.ws_proxy_, values.ws_proxy_option_, values.disable_profiling_, values.switch_a_,
                        values.switch_b_, values.switch_c_, values.no_earlier_server_);
    };
    // The object is all defaults after this line; `old` must stay alive until the kept fields are
    // copied back.
    KivSessionProperties old = std::exchange(*this, {});
    kept(*this) = kept(old);
}

void KivSessionProperties::clear_values() noexcept {
    // Zero is not the same as the default, and some fields that `restore_defaults` keeps, such as
    // `port_`, are cleared here. Fields outside the list, such as `host_`, are left alone.
    set_to_zero(port_, transport_type_, transport_timeout_, max_send_rate_, max_receive_rate_, no_earlier_server_,
                session_value_, local_password_, pam_, win_logon_user_, pubkey_, pubkey_prior_,
                strict_host_key_checking_, require_certificate_, reject_fallback_, ocsp_revocation_, ignore_cn_,
                ignore_date_, ignore_unknown_ca_, ignore_revocation_, disable_integrity_,
                accept_integrity_on_rejection_, compress_, header_compress_, content_compress_, compress_level_,
                xarn_port_, xarn_send_buffer_, xarn_receive_buffer_, xarn_mss_, udp_pace_control_, ws_plain_,
                wss_ignore_cn_, wss_ignore_date_, wss_ignore_unknown_ca_, wss_ignore_revocation_, ws_proxy_direct_,
                udp_extension_buffer_, udp_target_throughput_, disable_rate_control_, disable_profiling_, switch_a_,
                switch_b_, switch_c_);
}

}  // namespace kiv::_prop

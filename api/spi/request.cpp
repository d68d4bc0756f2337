#include "api/spi/request.h"

#include <algorithm>

#include "api/spi/settings.h"
#include "api/spi/utility.h"

namespace kiv::_spi {
namespace {

using _kiv::node::KivnInitiatorProperties;
using command::KivCommandProperties;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "kiv::_spi::KivRemoveSpiImpl";

std::string_view transport_name(std::int32_t type) {
    switch (type) {
    case kTransportTcp: return _kiv::node::transport_name::kTcp;
    case kTransportXarn: return _kiv::node::transport_name::kXarn;
    case kTransportWebSocket: return _kiv::node::transport_name::kWebSocket;
    default: throw ZeltIllegalArgumentException(kSource, "Unknown transport protocol.");
    }
}

const char* encoding_name(std::int32_t code) {
    switch (code) {
    case kEncodingUtf8: return "UTF8";
    case kEncodingUtf16: return "UTF16";
    case kEncodingUtf32: return "UTF32";
    case kEncodingUsAscii: return "US-ASCII";
    default: throw ZeltIllegalArgumentException(kSource, "Unknown transport character encoding.");
    }
}

std::string method_name(std::string_view (*name_of)(std::int32_t), std::int32_t code, const char* unknown) {
    try {
        return std::string(name_of(code));
    } catch (const ZeltIllegalArgumentException& failure) {
        throw ZeltIllegalArgumentException(kSource, unknown, failure);
    }
}

/// For the node's count of made-up files, where 0 means none.
std::uint32_t at_least_zero(std::int32_t value) noexcept {
    return std::max(value, 0);
}

_kiv::util::StatisticsLogSettings apply_rolling(const KivLogRollingConfiguration& rolling) {
    return {.rolling_by_size = rolling.is_by_size(),
            .rolling_by_date = rolling.is_by_pattern(),
            .rolling_size = static_cast<std::uint64_t>(rolling.get_size()),
            .backups = rolling.get_count(),
            .date_pattern = rolling.get_pattern()};
}

/// A limit of 0 bits a second, or below the -1 of no limit, grants nothing, and the session would wait for it without
/// end: not even an abort reaches a send that waits for its allowance.
void check_rates(const KivCommandProperties& from) {
    if (from.is_disable_rate_control())
        return;
    for (const std::int64_t rate : {from.get_max_send_rate(), from.get_max_receive_rate()}) {
        if (rate == 0 || rate < -1)
            throw ZeltIllegalArgumentException(kSource, "A rate limit is a positive number, or -1 for none.");
    }
}

void copy_connection(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    to.set_host(from.get_host());
    to.set_port(from.get_port());
    to.set_transport_name(std::string(transport_name(from.get_transport_type())));
}

void copy_xarn(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    to.set_xarn_port(from.get_xarn_port());
    to.set_congestion_control(from.get_xarn_congestion_mode());
    to.set_xarn_send_buffer(from.get_xarn_send_buffer_size());
    to.set_xarn_receive_buffer(from.get_xarn_receive_buffer_size());
    to.set_xarn_mss(from.get_xarn_mss());
}

void copy_web_socket(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    to.set_ws_plain(from.is_ws_plain());
    to.set_ws_proxy_direct(from.is_ws_proxy_direct());
    to.set_ws_proxy(from.get_ws_proxy());
    to.set_ws_no_proxy(from.get_ws_proxy_option());
}

void copy_login(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    to.set_user_name(from.get_user());
    to.set_password(zelt::SecretText(from.get_password()));
}

void copy_trust(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    using Checking = KivnInitiatorProperties::StrictHostKeyChecking;
    static_assert(Checking{kHostKeyCheckingNo} == Checking::kNo && Checking{kHostKeyCheckingYes} == Checking::kYes &&
                  Checking{kHostKeyCheckingAsk} == Checking::kAsk);

    to.set_strict_host_key_checking(static_cast<Checking>(from.get_strict_host_key_checking()));
}

void copy_offers(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    for (std::uint32_t i = 0; i < from.get_transport_char_encoding_count(); ++i)
        to.add_transport_char_encoding(encoding_name(from.get_transport_char_encoding_at(i)));
    for (std::uint32_t i = 0; i < from.get_acceptable_digest_method_count(); ++i)
        to.add_acceptable_digest_method(method_name(KivSpiUtility::digest_method_name,
                                                    from.get_acceptable_digest_method_at(i), "Unknown digest method."));
    for (std::uint32_t i = 0; i < from.get_acceptable_crypt_method_count(); ++i)
        to.add_acceptable_crypt_method(method_name(KivSpiUtility::crypt_method_name,
                                                   from.get_acceptable_crypt_method_at(i), "Unknown crypt method."));

    to.set_compress(from.is_compress());
    to.set_compress_level(from.get_compress_level());
    to.set_no_earlier_serv_compat(from.is_no_earlier_server_compatibility());
    to.set_own_app_attribute(from.get_application_attribute());
}

void copy_environment_variable_modifiers(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    using Command = _kiv::node::KivnEnvironmentVariableModifier::Command;
    for (const auto& modifier : from.get_environment_variable_modifiers())
        to.add_env_modifier({.command = Command{modifier.get_command()},
                             .overwrite = modifier.is_overwrite(),
                             .name = modifier.get_name(),
                             .value = modifier.get_value()});
}

void copy_operation(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    to.set_no_disk_io(from.is_no_diskio());
    to.set_benchmark({.file_count = at_least_zero(from.get_no_diskio_number_of_files()),
                      .file_size = static_cast<std::uint64_t>(from.get_no_diskio_file_size())});
    to.set_session_option_flag(from.is_canonical_path_check());
    to.set_file_lock(from.get_file_lock() != 0);
}

void copy_tables(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    for (const std::span<const Switch> family : kSwitchFamilies) {
        for (const Switch& setting : family)
            setting.copy(from, to);
    }
    for (const Text& setting : kTexts)
        setting.copy(from, to);
    for (const Amount& setting : kAmounts)
        setting.copy(from, to);
}

void copy_statistics(const KivCommandProperties& from, KivnInitiatorProperties& to) {
    to.set_app_stat_log(apply_rolling(from.get_application_statistics_log_rolling()));
    to.set_transport_stat_log(apply_rolling(from.get_transport_statistics_log_rolling()));
}

}  // namespace

void copy_properties_to_point(const command::KivRemoveCommandProperties& properties,
                              _kiv::node::KivnInitiatorRemoveProperties& request) {
    for (std::uint32_t i = 0; i < properties.get_target_count(); ++i)
        request.add_target(properties.get_target_at(i));
    request.set_force(properties.is_force());
    request.set_recursive(properties.is_recursive());
    request.set_del_empty_dir(properties.is_del_empty_dir());
    request.set_prompt_every(properties.is_prompt_every());
    request.set_prompt_once(properties.is_prompt_once());

    check_rates(properties);
    copy_tables(properties, request);
    copy_connection(properties, request);
    copy_xarn(properties, request);
    copy_web_socket(properties, request);
    copy_login(properties, request);
    copy_trust(properties, request);
    copy_offers(properties, request);
    copy_environment_variable_modifiers(properties, request);
    copy_operation(properties, request);
    copy_statistics(properties, request);
}

}  // namespace kiv::_spi

// Where the configuration and the command line become a request of the public API.

#include "cli/kdel/request.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "api/spi/settings.h"
#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "cli/kdel/remove_configuration.h"
#include "cli/kdel/remove_options.h"
#include "kiv/command/remove_command_properties.h"
#include "runtime/core/std/log.h"

namespace _kiv::_cli::kdel {
namespace {

using _common::prop::ClientKeys;
using _common::prop::ConfigurationKey;
using _common::prop::Key;
using kiv::_spi::Switch;
using zelt::_rt::ZeltIllegalArgumentException;
using Request = kiv::command::KivRemoveCommandProperties;

constexpr char kConfigurationSource[] = "_kiv::_cli::kdel::KivCLIRemoveConfigurationProperties";

/// The request's numbers are signed; a setting too large for one must not come out negative or small.
template <class Number>
Number capped(std::uint64_t value) {
    return static_cast<Number>(std::min<std::uint64_t>(value, std::numeric_limits<Number>::max()));
}

/// The key of that name, if it is of that kind.
template <class Property>
const Key<Property>* find_key(const ClientKeys& keys, std::string_view name) {
    for (const ConfigurationKey* key : keys.keys()) {
        if (name == key->row().name)
            return dynamic_cast<const Key<Property>*>(key);
    }
    return nullptr;
}

/// The key that a setting of the request is given by. A table that names another is our mistake.
template <class Property>
const Key<Property>& key_named(const ClientKeys& keys, std::string_view name) {
    if (const Key<Property>* key = find_key<Property>(keys, name))
        return *key;
    zelt::_rt::throw_internal_error(kConfigurationSource);
}

/// The value of a key of any of the unsigned kinds.
std::uint64_t amount_of(const ClientKeys& keys, std::string_view name) {
    using namespace _common::prop;
    if (const auto* bytes = find_key<KivCLIULongProperty>(keys, name))
        return bytes->get();
    if (const auto* count = find_key<KivCLISizeProperty>(keys, name))
        return count->get();
    return key_named<KivCLIUIntegerProperty>(keys, name).get();
}

void apply_switches(const ClientKeys& keys, Request& request) {
    for (const std::span<const Switch> family : kiv::_spi::kSwitchFamilies) {
        for (const Switch& setting : family)
            (request.*setting.set)(key_named<_common::prop::KivCLIBooleanProperty>(keys, setting.key).get());
    }
}

/// A text that was given, or whose key has a default path, replaces the request's own.
void apply_texts(const ClientKeys& keys, Request& request) {
    for (const kiv::_spi::Text& setting : kiv::_spi::kTexts) {
        const auto& key = key_named<_common::prop::KivCLIStringProperty>(keys, setting.key);
        if (key || key.row().default_path)
            (request.*setting.set)(key.path());
    }
}

std::int32_t encoding_code(std::string_view name) {
    constexpr std::pair<std::string_view, std::int32_t> kEncodings[] = {{"UTF8", kiv::kEncodingUtf8},
                                                                        {"UTF16", kiv::kEncodingUtf16},
                                                                        {"UTF32", kiv::kEncodingUtf32},
                                                                        {"US-ASCII", kiv::kEncodingUsAscii}};
    for (const auto& [known, code] : kEncodings) {
        if (name == known)
            return code;
    }
    zelt::_rt::throw_internal_error(kConfigurationSource);
}

void apply_offers(const ClientKeys& keys, Request& request) {
    request.clear_transport_char_encodings();
    request.clear_acceptable_digest_methods();
    request.clear_acceptable_crypt_methods();
    try {
        for (const std::string& name : keys.transport_char_encoding->words())
            request.add_transport_char_encoding(encoding_code(name));
        for (const std::string& name : keys.acceptable_digest_method->words())
            request.add_acceptable_digest_method(Request::to_digest_method(name));
        for (const std::string& name : keys.acceptable_crypt_method->words())
            request.add_acceptable_crypt_method(Request::to_crypt_method(name));
    } catch (const ZeltIllegalArgumentException& unknown) {
        // The configuration has admitted the name, so this is not the user's mistake.
        throw zelt::_rt::ZeltIllegalStateException(kConfigurationSource, unknown);
    }
    request.set_compress_level(keys.compress_level.get());
}

void apply_limits(const ClientKeys& keys, Request& request) {
    for (const kiv::_spi::Amount& setting : kiv::_spi::kAmounts)
        setting.set(request, amount_of(keys, setting.key));
    request.set_file_lock(keys.file_lock.get());
}

void apply_trust(const ClientKeys& keys, Request& request) {
    security::KivsKeyStore::load_system_key_store(keys.ca_certificate_file.path(), keys.ca_certificate_path.path());
    security::KivsCertStore::load_system_cert_store(keys.ca_certificate_file.path(), keys.ca_certificate_path.path(),
                                                    keys.ca_revocation_file.path(), keys.ca_revocation_path.path());

    const auto& checking = *keys.strict_host_key_checking;
    request.set_strict_host_key_checking(checking.is_no()    ? kiv::kHostKeyCheckingNo
                                         : checking.is_ask() ? kiv::kHostKeyCheckingAsk
                                                             : kiv::kHostKeyCheckingYes);
}

void apply_statistics(const ClientKeys& keys, Request& request) {
    request.set_application_statistics_log(keys.application_stat_log->is_enabled());
    request.set_application_statistics_log_rolling(rolling_of(*keys.application_stat_log));
    request.set_transport_statistics_log(keys.transport_stat_log->is_enabled());
    request.set_transport_statistics_log_rolling(rolling_of(*keys.transport_stat_log));
    request.set_transport_statistics_log_option(keys.transport_stat_log->has_amount_of_cache());
}

void apply_xarn(const _common::prop::KivCLIXarnProperty& xarn, Request& request) {
    request.set_transport_type(kiv::kTransportXarn);
    if (xarn.has_cong_control())
        request.set_xarn_congestion_mode(xarn.get_cong_control());
    request.set_xarn_port(xarn.has_port() ? xarn.get_port() : request.get_port());
    request.set_xarn_send_buffer_size(xarn.get_sending_buffer_size());
    request.set_xarn_receive_buffer_size(xarn.get_receiving_buffer_size());
    request.set_xarn_mss(xarn.get_mss());
}

void apply_websocket(const KivCLIRemoveCommandProperties& options, Request& request) {
    request.set_transport_type(kiv::kTransportWebSocket);
    request.set_ws_plain(options.is_websocket_plain());
    if (options.is_wss_no_check_certificate()) {
        for (const Switch& check : kiv::_spi::kWebSocketCertificateChecks)
            (request.*check.set)(true);
    }
    request.set_ws_proxy_direct(options.is_ws_proxy_direct());
    if (options.get_ws_proxy())
        request.set_ws_proxy(*options.get_ws_proxy());
}

}  // namespace

kiv::KivLogRollingConfiguration rolling_of(const _common::prop::KivCLIRollingSupportedLogProperty& log) {
    if (log.is_rolling_in_file_size())
        return {log.get_rolling_file_size(), log.get_rolling_file_size_number_of_backups()};
    if (log.is_rolling_in_date_pattern())
        return kiv::KivLogRollingConfiguration(log.get_rolling_date_pattern());
    return {};
}

void KivCLIRemoveConfigurationProperties::apply_to_command(Request& request) const {
    apply_switches(*this, request);
    apply_texts(*this, request);
    apply_offers(*this, request);
    apply_limits(*this, request);
    apply_trust(*this, request);
    apply_statistics(*this, request);
}

void KivCLIRemoveCommandProperties::apply_to_command(Request& request) const {
    apply_targets(request);
    request.set_force(force_);
    request.set_recursive(recursive_);
    request.set_del_empty_dir(dir_);
    request.set_prompt_every(prompt_every_);
    request.set_prompt_once(prompt_once_);

    if (get_xarn())
        apply_xarn(*get_xarn(), request);
    else if (is_websocket())
        apply_websocket(*this, request);
    else
        request.set_transport_type(kiv::kTransportTcp);
    if (get_ws_proxy() && request.get_transport_type() != kiv::kTransportWebSocket)
        zelt_log_info(kSource, "--ws-proxy is ignored: only --ws and --wss go through a proxy.");

    const auto file_count = capped<std::int32_t>(get_no_diskio_file_count());
    request.set_no_diskio(has_no_diskio(), file_count,
                          file_count == 0 ? 0 : capped<std::int64_t>(get_no_diskio_file_size()));

    if (get_user())
        request.set_user(*get_user());
    if (get_password())
        request.set_password(get_password()->view());
    if (get_stat_log_file())
        request.set_statistics_log_path(*get_stat_log_file());
    request.set_result_file_path(!get_kiv_out().empty(), get_kiv_out());
    request.set_no_earlier_server_compatibility(is_no_earlier_serv_compat());
}

void KivCLIRemoveCommandProperties::apply_targets(Request& request) const {
    if (!targets_.has_first())
        throw ZeltIllegalArgumentException(kSource, "No path specified is found.");
    if (!get_first_target().is_remote())
        throw ZeltIllegalArgumentException(kSource, "The target path is not remote.");
    request.set_host(get_first_target().get_host(), get_first_target().get_port());

    for (const _common::TargetFilePath& target : targets_) {
        if (!target.get_path().empty())
            request.add_target(target.get_path());
    }
    if (request.get_target_count() == 0)
        throw ZeltIllegalArgumentException(kSource, "No valid target path is found.");
}

}  // namespace _kiv::_cli::kdel

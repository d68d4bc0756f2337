// How a node's properties become those of its session.

#include "operation/driver/algorithm_names.h"
#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/compressor.h"
#include "protocol/session/properties/application_attributes.h"

namespace _kiv::node {
namespace {

using proto::KivpApplicationAttributes;
using proto::KivpEnvironmentVariableModifierSet;
using proto::KivpSessionProperties;
using proto::msg::_struct::body::CipherFlags;
using proto::msg::_struct::body::CompressorFields;

constexpr char kSource[] = "_kiv::node::KivnEndPointUtility";

template <class Work>
void refuse_unknown_names(Work work) {
    try {
        work();
    } catch (const zelt::_rt::ZeltIllegalArgumentException& failure) {
        throw KivnException(kSource, failure);
    }
}

void copy_common_settings(const KivnProperties& node, KivpSessionProperties& session) {
    if (const std::string& text = node.get_own_app_attribute(); !text.empty())
        session.get_app_attributes().add_attr_as_string(KivpApplicationAttributes::kTextId, text,
                                                        KivpApplicationAttributes::Replace::kYes);
    session.set_ses_buffer_size(node.get_max_buffer_size());
    session.set_stat_log_security_ex(node.get_app_stat_log_security_ex());
    session.get_server_verification().policy = node.get_server_cert_policy();
    session.set_auth_switches(node.get_auth_switches());

    for (const std::string& name : node.get_transport_char_encodings())
        session.add_encoding(driver::encoding_to_code_page(name));
    for (const std::string& name : node.get_acceptable_digest_methods())
        session.add_digest_alg(driver::digest_to_code(name));
    for (const std::string& name : node.get_acceptable_crypt_methods())
        session.add_cipher(driver::crypt_method_to_code(name));
}

void copy_connection(const KivnInitiatorProperties& node, KivpSessionProperties& session) {
    session.set_remote_host(node.get_host());
    session.set_connection_settings(node.get_connection_settings());
    session.set_sch_option(node.get_sch_option());
    session.set_wait_for_secondaries(node.get_wait_for_secondaries());
    session.set_sch_start_interval(node.get_sch_start_interval());
    session.set_sch_start_limit(node.get_sch_start_limit());
}

void copy_environment_modifiers(const KivnInitiatorProperties& node, KivpEnvironmentVariableModifierSet& commands) {
    commands.init(KivpEnvironmentVariableModifierSet::Content::kCommands);
    for (const KivnEnvironmentVariableModifier& modifier : node.get_env_modifiers())
        commands.add({modifier.command, modifier.overwrite, modifier.name, modifier.value});
    commands.fix();
}

void copy_verification(const KivnInitiatorProperties& node, proto::security::ServerVerification& verification) {
    verification.certificate = {.ignore_common_name = node.get_ignore_certificate_cn_invalid(),
                                .ignore_date = node.get_ignore_certificate_date_invalid(),
                                .ignore_unknown_ca = node.get_ignore_unknown_ca(),
                                .ignore_revocation = node.get_ignore_revocation(),
                                .ocsp_revocation = node.get_ocsp_revocation_enabled()};
    verification.host_key_checking = node.get_strict_host_key_checking();
}

void offer_compression(const KivnInitiatorProperties& node, KivpSessionProperties& session) {
    session.set_compress_alg_offer(driver::get_deflate_method());
    session.add_compress_levels_offer(driver::deflate_level_to_code(node.get_compress_level()));
    if (node.get_header_compress())
        session.add_compress_flags_offer(CompressorFields::kCompressHeader);
    if (node.get_content_compress())
        session.add_compress_flags_offer(CompressorFields::kCompressContent);
}

void offer_encryption(const KivnInitiatorProperties& node, KivpSessionProperties& session) {
    session.set_cipher_flags_offer(CipherFlags::kEncryptHeader | CipherFlags::kEncryptContent);
    if (node.get_disable_data_integrity_checking())
        session.set_integrity_flags_offer(CipherFlags::kNoIntegrityCheck);
    session.set_accept_integrity_on_rejection(node.get_accept_data_integrity_checking_on_rejection());
}

}  // namespace

auto KivnEndPointUtility::create_session_properties(std::uint8_t app_type, const KivnInitiatorProperties& properties,
                                                    const KivnHandlers& handlers) -> SessionProperties {
    auto session =
        std::make_unique<KivpSessionProperties>(app_type, handlers.username_input, handlers.passphrase_input);
    copy_connection(properties, *session);
    copy_environment_modifiers(properties, session->get_env_modifiers());
    copy_verification(properties, session->get_server_verification());
    refuse_unknown_names([&] {
        copy_common_settings(properties, *session);
        if (properties.get_compress())
            offer_compression(properties, *session);
    });
    if (!session->get_ciphers().empty())
        offer_encryption(properties, *session);
    return session;
}

auto KivnEndPointUtility::create_session_properties(const KivnResponderProperties& properties) -> SessionProperties {
    auto session = std::make_unique<KivpSessionProperties>();
    session->set_idle_timeout(properties.get_idle_timeout());
    session->set_home_from_docroot(properties.get_home_from_docroot());
    session->set_curdir_from_docroot(properties.get_curdir_from_docroot());
    refuse_unknown_names([&] {
        copy_common_settings(properties, *session);
        for (const KivnDocumentRootProperty& root : properties.get_docroot_props())
            session->add_docroot(root.get_setting());
    });
    return session;
}

}  // namespace _kiv::node

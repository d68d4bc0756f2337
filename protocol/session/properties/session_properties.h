#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/handlers/security_properties.h"
#include "auth/handlers/server_auth_handler.h"
#include "auth/handlers/server_cert_verifier.h"
#include "auth/interaction/questions.h"
#include "product/services/protocol_version.h"
#include "protocol/codec/accessors.h"
#include "protocol/session/paths/protocol_string.h"
#include "protocol/session/properties/env_modifiers.h"
#include "protocol/session/properties/settings.h"

namespace _kiv::proto {

class KivpApplicationAttributes;

/// What one side brings to a session, what the negotiation has decided, and who the user is. The session's creator
/// fills it and the session handler owns it. It has no lock: it changes only on the thread that negotiates, before the
/// session's own threads start.
class KivpSessionProperties final : public security::KivpSecurityProperties,
                                    public ipc::RefusesTransfer<"_kiv::proto::KivpSessionProperties"> {
public:
    using UsernameHandler = interaction::handler::KivpUsernameInputEventHandler;
    using PassphraseHandler = interaction::handler::KivpPassphraseInputEventHandler;
    using UsernameListener = interaction::listener::KivpUsernameInputEventListener;
    using PassphraseListener = interaction::listener::KivpPassphraseInputEventListener;
    using Umask = security::KivpPrivilegeSeparationUmask;
    using Service = KivpSessionSecondaryChannelServiceProperties;

    /// The handlers must outlive the properties. Null asks on the terminal.
    explicit KivpSessionProperties(std::uint8_t app_type = 0, UsernameHandler* username_handler = nullptr,
                                   PassphraseHandler* passphrase_handler = nullptr);
    ~KivpSessionProperties() override;

    // The session's kind, options and limits.
    KIV_FIELD(std::uint8_t, get_app_type, set_app_type, app_type_);
    KIV_FIELD(std::uint32_t, get_sess_opts, store_sess_opts, sess_opts_);
    bool has_sess_opts(std::uint32_t bits) const noexcept { return (sess_opts_ & bits) == bits; }
    void set_sess_opts(std::uint32_t bits) noexcept { sess_opts_ |= bits; }
    void clear_sess_opts(std::uint32_t bits) noexcept { sess_opts_ &= ~bits; }
    KIV_FIELD(NoApplicationIO, get_noaio, set_noaio, noaio_);
    /// Seconds; 0 lets a session without an operation wait for ever.
    KIV_FIELD(std::uint32_t, get_idle_timeout, set_idle_timeout, idle_timeout_);
    KIV_FIELD(bool, get_pause_when_idle, set_pause_when_idle, pause_when_idle_);
    /// This side's; 0 is no limit. In the decided size no limit is all ones.
    KIV_FIELD(std::uint64_t, get_ses_buffer_size, set_ses_buffer_size, ses_buffer_size_);
    KIV_FIELD(std::uint64_t, get_ses_buffer_size_decided, set_ses_buffer_size_decided, ses_buffer_size_decided_);
    KIV_FIELD(bool, get_auth_required, set_auth_required, auth_required_);
    KIV_FIELD(bool, get_stat_log_security_ex, set_stat_log_security_ex, stat_log_security_ex_);

    // What this side offers or accepts, best first.
    void add_encoding(std::uint16_t code_page) { encodings_.push_back(code_page); }
    void add_digest_alg(std::uint8_t id) { digest_algs_.push_back(id); }
    void add_cipher(std::uint8_t id) { ciphers_.push_back(id); }
    const std::vector<std::uint16_t>& get_encodings() const noexcept { return encodings_; }
    const std::vector<std::uint8_t>& get_digest_algs() const noexcept { return digest_algs_; }
    const std::vector<std::uint8_t>& get_ciphers() const noexcept { return ciphers_; }
    // These throw `ZeltIllegalArgumentException` beyond the end.
    std::uint16_t get_encoding_at(std::size_t index) const;
    std::uint8_t get_digest_alg_at(std::size_t index) const;
    std::uint8_t get_cipher_at(std::size_t index) const;

    // The client's wishes, in the bits of `CompressorFields` and `CipherFlags`.
    KIV_FIELD(std::uint8_t, get_compress_alg_offer, set_compress_alg_offer, compress_alg_offer_);
    std::uint16_t get_compress_levels_offer() const noexcept { return compress_levels_offer_; }
    void add_compress_levels_offer(std::uint16_t levels) noexcept { compress_levels_offer_ |= levels; }
    std::uint8_t get_compress_flags_offer() const noexcept { return compress_flags_offer_; }
    void add_compress_flags_offer(std::uint8_t flags) noexcept { compress_flags_offer_ |= flags; }
    KIV_FIELD(std::uint8_t, get_cipher_flags_offer, set_cipher_flags_offer, cipher_flags_offer_);
    KIV_FIELD(std::uint8_t, get_integrity_flags_offer, set_integrity_flags_offer, integrity_flags_offer_);
    KIV_FIELD(bool, get_accept_integrity_on_rejection, set_accept_integrity_on_rejection,
              accept_integrity_on_rejection_);
    // The serving side's rules for them.
    KIV_FIELD(bool, get_reject_integrity_disable, set_reject_integrity_disable, reject_integrity_disable_);
    KIV_FIELD(bool, get_force_plain, set_force_plain, force_plain_);

    // What the negotiation has decided.
    KIV_FIELD(std::uint16_t, get_code_page, set_code_page, code_page_);
    KIV_FIELD(DigestSpec, get_digest_spec, set_digest_spec, digest_);
    KIV_FIELD(CompressionSpec, get_compress_spec, set_compress_spec, compression_);
    KIV_FIELD(CipherSpec, get_cipher_spec, set_cipher_spec, cipher_);
    KIV_FIELD(version::Version, get_negotiated_proto_ver, set_negotiated_proto_ver, negotiated_proto_ver_);
    /// The highest version that any message of the peer has shown.
    version::Version get_peer_proto_ver() const noexcept { return peer_proto_ver_; }
    void set_peer_proto_ver(version::Version version);

    zelt::ByteView get_key_exchange_bytes() const noexcept { return key_exchange_bytes_; }
    void set_key_exchange_bytes(zelt::ByteView key) override { key_exchange_bytes_ = zelt::secret_copy_of(key); }
    zelt::SecretBytes take_key_exchange_bytes() noexcept { return std::move(key_exchange_bytes_); }

    // The peer and the user.
    const std::string& get_remote_host() const override { return verification_.host_name; }
    void set_remote_host(std::string host) { verification_.host_name = std::move(host); }
    zelt::ByteView get_peer_inet_address() const noexcept { return peer_address_; }
    /// In network order. Throws `ZeltIllegalArgumentException` for no bytes.
    void set_peer_inet_address(zelt::ByteView address);

    const std::string& get_username() const override { return username_; }
    void set_username(std::string name) { username_ = std::move(name); }
    /// The name as the HELLO carries it.
    const std::optional<KivpString>& get_username_bytes() const noexcept { return username_bytes_; }
    void set_username_bytes(KivpString bytes) { username_bytes_ = std::move(bytes); }
    enum class HostSeparator { kNone, kBlank };
    /// "name[host]", where no name is "anonymous".
    std::string describe_user(HostSeparator separator = HostSeparator::kNone) const;

    const zelt::SecretText& get_passphrase() const override { return passphrase_; }
    void set_passphrase(zelt::SecretText passphrase) noexcept { passphrase_ = std::move(passphrase); }
    void clear_passphrase() override { passphrase_.clear(); }
    const std::string& get_key_search_dir() const noexcept { return key_search_dir_; }
    void set_key_search_dir(std::string path) { key_search_dir_ = std::move(path); }
    const std::string& get_key_file() const noexcept { return key_file_; }
    void set_key_file(std::string path) { key_file_ = std::move(path); }
    const security::AuthSwitches& get_auth_switches() const override { return auth_switches_; }
    void set_auth_switches(const security::AuthSwitches& switches) noexcept { auth_switches_ = switches; }

    // Both wait for the user, and change nothing when no answer comes.
    void request_username();
    void request_passphrase(const security::PassphraseRequest& request) override;
    void set_username_input_listener(UsernameListener* listener) noexcept { username_listener_ = listener; }
    void set_passphrase_input_listener(PassphraseListener* listener) noexcept { passphrase_listener_ = listener; }

    /// Whether the serving side shows its certificate or host key. Without that there is no key, and so no cipher.
    KIV_FIELD(bool, get_server_cert_option, set_server_cert_option, server_cert_option_);
    /// How the client judges the server. The serving side reads only the policy.
    security::ServerVerification& get_server_verification() noexcept { return verification_; }
    const security::ServerVerification& get_server_verification() const noexcept { return verification_; }

    // Xarn's congestion mode: the one asked for, the one in force, and the serving side's two limits for deciding it.
    KIV_FIELD(std::uint16_t, get_xarn_cong_mode_req, set_xarn_cong_mode_req, xarn_cong_mode_req_);
    KIV_FIELD(std::uint16_t, get_xarn_cong_mode, set_xarn_cong_mode, xarn_cong_mode_);
    KIV_FIELD(std::uint16_t, get_xarn_cong_mode_limit_a, set_xarn_cong_mode_limit_a, xarn_cong_mode_limit_a_);
    KIV_FIELD(std::uint16_t, get_xarn_cong_mode_limit_b, set_xarn_cong_mode_limit_b, xarn_cong_mode_limit_b_);
    // From mode 2 on, the serving side sets this much of the memory budget aside before it answers the HELLO.
    KIV_FIELD(std::uint64_t, get_payload_reserve_size, set_payload_reserve_size, payload_reserve_size_);
    KIV_FIELD(std::uint16_t, get_payload_reserve_mode, set_payload_reserve_mode, payload_reserve_mode_);

    // Secondary channels. With the option they carry only data chunks; the limit counts the primary channel too.
    KIV_FIELD(bool, get_sch_option, set_sch_option, sch_option_);
    KIV_FIELD(bool, get_wait_for_secondaries, set_wait_for_secondaries, wait_for_secondaries_);
    KIV_FIELD(std::uint32_t, get_sch_start_interval, set_sch_start_interval, sch_start_interval_ms_);
    KIV_FIELD(std::uint32_t, get_sch_start_limit, set_sch_start_limit, sch_start_limit_);
    KIV_FIELD(std::uint64_t, get_chbond_outbound_capacity, set_chbond_outbound_capacity, chbond_outbound_capacity_);
    void add_sch_service_properties(Service service) { sch_services_.push_back(std::move(service)); }
    void clear_sch_service_properties() noexcept { sch_services_.clear(); }
    const std::vector<Service>& get_sch_service_properties() const noexcept { return sch_services_; }
    const Service& get_sch_service_properties_at(std::size_t index) const;
    const ConnectionSettings& get_connection_settings() const noexcept { return connection_; }
    void set_connection_settings(ConnectionSettings settings) { connection_ = std::move(settings); }

    // Who the serving side acts as.
    const std::string& get_auth_user_name() const noexcept { return auth_user_name_; }
    void set_auth_user_name(std::string name) { auth_user_name_ = std::move(name); }
    bool is_unix_user_held() const noexcept { return unix_user_.has_value(); }
    /// Throws `ZeltIllegalStateException` when none is held.
    const security::UnixAccount& get_unix_user() const;
    /// Throws `ZeltIllegalArgumentException` for more than `kMaxSupplementaryGroups` groups.
    void set_unix_user(security::UnixAccount account);
    /// The account of a session without a login. Empty keeps the service's own identity.
    const std::string& get_anonymous_user() const noexcept { return anonymous_user_; }
    void set_anonymous_user(std::string name) { anonymous_user_ = std::move(name); }
    const Umask& get_user_umask() const noexcept { return user_umask_; }
    const Umask& get_anonymous_umask() const noexcept { return anonymous_umask_; }
    const Umask& get_applied_umask() const noexcept { return applied_umask_; }
    void set_umask(const Umask& user);
    void set_umasks(const Umask& user, const Umask& anonymous);
    void set_umask_applied(const Umask& applied);

    // Where it works.
    const std::string& get_home_dir() const noexcept { return home_dir_; }
    /// Also expands a leading "~" in the callback's two paths.
    void set_home_dir(std::string path);
    const std::string& get_curdir() const noexcept { return cur_dir_; }
    void set_curdir(std::string path) { cur_dir_ = std::move(path); }
    KIV_FIELD(bool, get_home_from_docroot, set_home_from_docroot, home_from_docroot_);
    KIV_FIELD(bool, get_curdir_from_docroot, set_curdir_from_docroot, curdir_from_docroot_);
    KIV_FIELD(bool, get_docroot_flag, set_docroot_flag, docroot_flag_);
    /// Throws `ZeltIllegalArgumentException` unless the path is absolute. The first root is the default one.
    void add_docroot(DocumentRootSetting root);
    /// With their paths normalised. An operation's driver makes its access checks from these.
    const std::vector<DocumentRootSetting>& get_docroots() const noexcept { return docroots_; }
    const CallbackFiles& get_callback_files() const noexcept { return callback_files_; }
    void set_callback_files(CallbackFiles files) { callback_files_ = std::move(files); }

    // What the applications tell each other.
    KivpApplicationAttributes& get_app_attributes() const noexcept { return *app_attributes_; }
    KivpApplicationAttributes& get_peer_app_attributes() const noexcept { return *peer_app_attributes_; }
    KivpEnvironmentVariableModifierSet& get_env_modifiers() noexcept { return env_modifiers_; }
    KivpEnvironmentVariableModifierSet& get_env_modifier_responses() noexcept { return env_modifier_responses_; }

private:
    std::uint8_t app_type_;
    std::uint32_t sess_opts_ = 0;
    NoApplicationIO noaio_;
    std::uint32_t idle_timeout_ = 0;
    bool pause_when_idle_ = false;
    std::uint64_t ses_buffer_size_ = 0;
    std::uint64_t ses_buffer_size_decided_ = 0;
    bool auth_required_ = false;
    bool stat_log_security_ex_ = false;

    std::vector<std::uint16_t> encodings_;
    std::vector<std::uint8_t> digest_algs_;
    std::vector<std::uint8_t> ciphers_;
    std::uint8_t compress_alg_offer_ = 0;
    std::uint16_t compress_levels_offer_ = 0;
    std::uint8_t compress_flags_offer_ = 0;
    std::uint8_t cipher_flags_offer_ = 0;
    std::uint8_t integrity_flags_offer_ = 0;
    bool accept_integrity_on_rejection_ = false;
    bool reject_integrity_disable_ = false;
    bool force_plain_ = false;

    std::uint16_t code_page_ = 0;
    DigestSpec digest_;
    CompressionSpec compression_;
    CipherSpec cipher_;
    version::Version negotiated_proto_ver_ = 0;
    version::Version peer_proto_ver_ = 0;
    zelt::SecretBytes key_exchange_bytes_;

    zelt::Bytes peer_address_;
    std::string username_;
    std::optional<KivpString> username_bytes_;
    zelt::SecretText passphrase_;
    std::string key_search_dir_;
    std::string key_file_;
    security::AuthSwitches auth_switches_;
    UsernameHandler& username_handler_;
    PassphraseHandler& passphrase_handler_;
    UsernameListener* username_listener_ = nullptr;
    PassphraseListener* passphrase_listener_ = nullptr;
    bool server_cert_option_ = false;
    security::ServerVerification verification_{.host_key_checking = security::StrictHostKeyChecking::kNo};

    std::uint16_t xarn_cong_mode_req_ = 0;
    std::uint16_t xarn_cong_mode_ = 0;
    std::uint16_t xarn_cong_mode_limit_a_ = 0;
    std::uint16_t xarn_cong_mode_limit_b_ = 0;
    std::uint64_t payload_reserve_size_ = 0;
    std::uint16_t payload_reserve_mode_ = 0;

    bool sch_option_ = false;
    bool wait_for_secondaries_ = false;
    std::uint32_t sch_start_interval_ms_ = 0;
    std::uint32_t sch_start_limit_ = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t chbond_outbound_capacity_ = 0;
    std::vector<Service> sch_services_;
    ConnectionSettings connection_;

    std::string auth_user_name_;
    std::optional<security::UnixAccount> unix_user_;
    std::string anonymous_user_;
    Umask user_umask_;
    Umask anonymous_umask_;
    Umask applied_umask_;

    std::string home_dir_;
    std::string cur_dir_;
    bool home_from_docroot_ = false;
    bool curdir_from_docroot_ = false;
    bool docroot_flag_ = false;
    std::vector<DocumentRootSetting> docroots_;
    CallbackFiles callback_files_;

    const std::unique_ptr<KivpApplicationAttributes> app_attributes_;
    const std::unique_ptr<KivpApplicationAttributes> peer_app_attributes_;
    KivpEnvironmentVariableModifierSet env_modifiers_;
    KivpEnvironmentVariableModifierSet env_modifier_responses_;
};

}  // namespace _kiv::proto

#pragma once

// The settings that an end point is built from. A set is a plain value without a lock: one thread fills it, and from
// then on it is only read. Nothing is validated here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "auth/handlers/handler_bases.h"
#include "auth/handlers/security_properties.h"
#include "operation/driver/settings.h"
#include "product/services/ipc/shared_data.h"
#include "product/services/statistics_recorder.h"
#include "protocol/session/properties/settings.h"
#include "runtime/core/std/log_files/output.h"

// clang-format off
/// A setting with its two accessors, in a public section. Its default follows, unless that is 0 or empty.
#define KIV_PROPERTY(Type, get, set, field, ...)                 \
    Type const& get() const noexcept { return field; }           \
    void set(Type value) noexcept { field = std::move(value); }  \
private:                                                         \
    Type field{__VA_ARGS__};                                     \
public:                                                          \
    static_assert(true)

/// A setting with its two accessors, kept in a group of the layer below that the class holds, in a public section.
#define KIV_PROPERTY_IN(Type, get, set, member)                 \
    Type const& get() const noexcept { return member; }          \
    void set(Type value) noexcept { member = std::move(value); } \
    static_assert(true)
// clang-format on

namespace _kiv::node {

/// A directory under which the serving side lets operations work.
class KivnDocumentRootProperty final : public ipc::RefusesTransfer<"_kiv::node::KivnDocumentRootProperty"> {
public:
    using Rights = proto::DocumentRootSetting::Rights;

    KivnDocumentRootProperty() = default;
    KivnDocumentRootProperty(std::string name, std::string path, Rights rights = {})
        : setting_{std::move(name), std::move(path), rights} {}

    const std::string& get_name() const noexcept { return setting_.name; }
    const std::string& get_path() const noexcept { return setting_.path; }
    bool can_read() const noexcept { return setting_.rights.read; }
    bool can_write() const noexcept { return setting_.rights.write; }
    bool can_overwrite() const noexcept { return setting_.rights.overwrite; }
    bool can_delete() const noexcept { return setting_.rights.remove; }
    const proto::DocumentRootSetting& get_setting() const noexcept { return setting_; }

    void set_rights(Rights rights) noexcept { setting_.rights = rights; }
    void clear_rights() noexcept { setting_.rights = {}; }

private:
    proto::DocumentRootSetting setting_;
};

/// What the end points of both sides have in common.
class KivnProperties : public ipc::RefusesTransfer<"_kiv::node::KivnProperties"> {
public:
    using Names = std::vector<std::string>;

    static constexpr std::int64_t kNoLimit = -1;

    virtual std::unique_ptr<KivnProperties> clone() const { return std::make_unique<KivnProperties>(*this); }

    /// A text for the peer's statistics; empty sends none.
    KIV_PROPERTY(std::string, get_own_app_attribute, set_own_app_attribute, own_app_attribute_);

    // What is acceptable, by name and best first.
    void add_transport_char_encoding(std::string name) { transport_char_encodings_.push_back(std::move(name)); }
    void add_acceptable_digest_method(std::string name) { acceptable_digest_methods_.push_back(std::move(name)); }
    void add_acceptable_crypt_method(std::string name) { acceptable_crypt_methods_.push_back(std::move(name)); }
    KIV_PROPERTY(Names, get_transport_char_encodings, set_transport_char_encodings, transport_char_encodings_);
    KIV_PROPERTY(Names, get_acceptable_digest_methods, set_acceptable_digest_methods, acceptable_digest_methods_);
    KIV_PROPERTY(Names, get_acceptable_crypt_methods, set_acceptable_crypt_methods, acceptable_crypt_methods_);

    // The transport. Rates are bits per second; the time-out is in seconds, and 0 is none.
    KIV_PROPERTY(std::int64_t, get_max_send_rate, set_max_send_rate, max_send_rate_, kNoLimit);
    KIV_PROPERTY(std::int64_t, get_max_receive_rate, set_max_receive_rate, max_receive_rate_, kNoLimit);
    KIV_PROPERTY(bool, get_disable_rate_control, set_disable_rate_control, disable_rate_control_);
    KIV_PROPERTY(std::uint32_t, get_transport_timeout, set_transport_timeout, transport_timeout_);
    KIV_PROPERTY(std::string, get_tcp_congestion_control, set_tcp_congestion_control, tcp_congestion_control_);
    KIV_PROPERTY(std::uint64_t, get_tcp_socket_send_buffer, set_tcp_socket_send_buffer, tcp_socket_send_buffer_);
    KIV_PROPERTY(std::uint64_t, get_udp_transport_target_throughput, set_udp_transport_target_throughput,
                 udp_transport_target_throughput_);

    // Sizes in bytes. With header blocks or entries left at 0, every file travels in a message of its own.
    KIV_PROPERTY(std::uint64_t, get_max_buffer_size, set_max_buffer_size, max_buffer_size_);
    KIV_PROPERTY(std::int64_t, get_max_send_file_size, set_max_send_file_size, max_send_file_size_, kNoLimit);
    KIV_PROPERTY(std::int64_t, get_max_receive_file_size, set_max_receive_file_size, max_receive_file_size_, kNoLimit);
    KIV_PROPERTY(std::uint64_t, get_init_header_block_size, set_init_header_block_size, init_header_block_size_);
    KIV_PROPERTY(std::uint64_t, get_init_content_block_size, set_init_content_block_size, init_content_block_size_);
    KIV_PROPERTY(std::uint64_t, get_max_header_block_size, set_max_header_block_size, max_header_block_size_);
    KIV_PROPERTY(std::uint64_t, get_max_content_block_size, set_max_content_block_size, max_content_block_size_);
    KIV_PROPERTY(std::uint32_t, get_max_request_file_entry_at_once, set_max_request_file_entry_at_once,
                 max_request_file_entry_at_once_);

    // Files.
    KIV_PROPERTY(bool, get_file_lock, set_file_lock, file_lock_);
    KIV_PROPERTY(std::uint32_t, get_file_lock_retries, set_file_lock_retries, file_lock_retries_);
    KIV_PROPERTY(std::uint32_t, get_file_lock_retry_interval, set_file_lock_retry_interval, file_lock_retry_interval_);
    KIV_PROPERTY(driver::PartialFileSettings, get_als, set_als, als_);
    void add_docroot_prop(std::string name, std::string path, KivnDocumentRootProperty::Rights rights);
    const std::vector<KivnDocumentRootProperty>& get_docroot_props() const noexcept { return docroot_props_; }

    // Who is trusted, and how users log in. The policy and the login switches are held as the session takes them.
    KIV_PROPERTY_IN(bool, get_require_server_certificate_security, set_require_server_certificate_security,
                    server_cert_policy_.security_required);
    KIV_PROPERTY_IN(bool, get_reject_fallback_server_certificate_security,
                    set_reject_fallback_server_certificate_security, server_cert_policy_.invalid_cert_fatal);
    KIV_PROPERTY(bool, get_ocsp_revocation_enabled, set_ocsp_revocation_enabled, ocsp_revocation_enabled_);
    KIV_PROPERTY_IN(bool, get_local_password_authentication, set_local_password_authentication,
                    auth_switches_.local_password_auth);
    KIV_PROPERTY_IN(bool, get_pam_authentication, set_pam_authentication, auth_switches_.pam_auth);
    KIV_PROPERTY_IN(bool, get_winlogon_user_authentication, set_winlogon_user_authentication,
                    auth_switches_.winlogon_auth);
    KIV_PROPERTY_IN(bool, get_pubkey_authentication, set_pubkey_authentication, auth_switches_.pubkey_auth);
    KIV_PROPERTY_IN(bool, get_pubkey_authentication_prior, set_pubkey_authentication_prior,
                    auth_switches_.pubkey_auth_prior);
    const proto::security::ServerCertPolicy& get_server_cert_policy() const noexcept { return server_cert_policy_; }
    const proto::security::AuthSwitches& get_auth_switches() const noexcept { return auth_switches_; }

    // Statistics and records.
    KIV_PROPERTY(std::string, get_statistics_directory, set_statistics_directory, statistics_directory_);
    KIV_PROPERTY(util::StatisticsLogSettings, get_app_stat_log, set_app_stat_log, app_stat_log_);
    /// The security column also gives the key length and the MAC.
    KIV_PROPERTY(bool, get_app_stat_log_security_ex, set_app_stat_log_security_ex, app_stat_log_security_ex_);
    KIV_PROPERTY(util::StatisticsLogSettings, get_transport_stat_log, set_transport_stat_log, transport_stat_log_);
    /// Where the result lines go; it outlives the end point. Null is the process's result file.
    KIV_PROPERTY(zelt_log_handler*, get_outlog_handler, set_outlog_handler, outlog_handler_);
    KIV_PROPERTY(bool, get_disable_internal_performance_profiling, set_disable_internal_performance_profiling,
                 disable_internal_performance_profiling_);

    driver::DriverSettings get_driver_settings() const;

private:
    std::vector<KivnDocumentRootProperty> docroot_props_;
    proto::security::ServerCertPolicy server_cert_policy_;
    proto::security::AuthSwitches auth_switches_;
};

/// The settings of the side that accepts connections.
class KivnResponderProperties : public ipc::RefusesTransfer<"_kiv::node::KivnResponderProperties", KivnProperties> {
public:
    std::unique_ptr<KivnProperties> clone() const override { return std::make_unique<KivnResponderProperties>(*this); }

    /// Seconds after which a session without an operation ends; 0 is never.
    KIV_PROPERTY(std::uint32_t, get_idle_timeout, set_idle_timeout, idle_timeout_);
    // Whether the first document root stands in for the user's home, and for the directory that a session starts in.
    KIV_PROPERTY(bool, get_home_from_docroot, set_home_from_docroot, home_from_docroot_);
    KIV_PROPERTY(bool, get_curdir_from_docroot, set_curdir_from_docroot, curdir_from_docroot_);
    /// Passed on to the operation's driver, whose business its meaning is.
    KIV_PROPERTY(bool, get_responder_setting_b, set_responder_setting_b, responder_setting_b_);

    driver::ServingSettings get_serving_settings() const noexcept {
        return {.responder_setting_a = home_from_docroot_, .responder_setting_b = responder_setting_b_};
    }
};

}  // namespace _kiv::node

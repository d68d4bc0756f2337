#pragma once

#include <cstdint>
#include <string>

#include "operation/driver/files/document_roots.h"
#include "operation/driver/session/operation_handler.h"
#include "protocol/session/properties/session_properties.h"
#include "transport/socket/backend.h"

namespace _kiv::driver::_session {

/// A driver's one view of its session. It is made after the negotiation and, on the serving side, after the user's
/// rights have been taken on; it resolves the document roots then. It changes nothing afterwards, bar the two
/// operations that say so, and any thread may read it.
class KivdSessionDriver {
public:
    KivdSessionDriver(const KivdSessionDriver&) = delete;
    KivdSessionDriver& operator=(const KivdSessionDriver&) = delete;
    virtual ~KivdSessionDriver() = default;

    /// What the operation's handler is to be loaded with: the operation's adapter.
    virtual proto::DriverCallbacks& get_entry_table() = 0;

    virtual bool is_server() const = 0;
    virtual bool is_responder() const = 0;
    virtual bool has_message_filters() const = 0;
    virtual bool get_responder_setting_a() const = 0;
    virtual bool get_responder_setting_b() const = 0;
    virtual transport::ConnectionTexts get_connection_text() const = 0;
    virtual std::string get_user_text() const = 0;

    proto::KivpSessionProperties& get_session_properties() const noexcept { return properties_; }

    proto::version::Version get_peer_proto_ver() const noexcept { return properties_.get_peer_proto_ver(); }
    std::uint8_t get_peer_proto_major() const noexcept { return Versions::major_of(get_peer_proto_ver()); }
    std::uint8_t get_peer_proto_minor() const noexcept { return Versions::minor_of(get_peer_proto_ver()); }
    /// Whether the operation is a numbered one, and the peer understands the notice that its messages have ended.
    bool can_announce_no_more_msgs() const noexcept;

    bool is_no_diskio() const noexcept { return properties_.has_sess_opts(proto::session_option::kNoApplicationIO); }
    std::uint32_t get_nodiskio_file_count() const noexcept { return properties_.get_noaio().file_count; }
    std::uint64_t get_nodiskio_file_size() const noexcept { return properties_.get_noaio().file_size; }
    std::uint32_t get_nodiskio_extra() const noexcept { return properties_.get_noaio().extra; }

    std::uint16_t get_code_page() const noexcept { return properties_.get_code_page(); }
    std::uint8_t get_digest_alg() const noexcept { return properties_.get_digest_spec().algorithm; }
    std::uint16_t get_digest_param() const noexcept { return properties_.get_digest_spec().bits; }
    std::uint8_t get_compress_alg() const noexcept { return properties_.get_compress_spec().algorithm; }
    std::uint16_t get_compress_level() const noexcept { return properties_.get_compress_spec().level; }
    std::uint8_t get_cipher() const noexcept { return properties_.get_cipher_spec().cipher; }
    bool get_cipher_param() const noexcept { return properties_.get_cipher_spec().option; }
    std::uint64_t get_sess_buffer_size() const noexcept { return properties_.get_ses_buffer_size_decided(); }
    zelt::ByteView get_key_exchange_bytes() const noexcept { return properties_.get_key_exchange_bytes(); }
    /// The session forgets them.
    zelt::SecretBytes take_key_exchange_bytes() noexcept { return properties_.take_key_exchange_bytes(); }

    const std::string& get_username() const { return properties_.get_username(); }
    const std::string& get_home_dir() const noexcept { return properties_.get_home_dir(); }
    const std::string& get_curdir() const noexcept { return properties_.get_curdir(); }
    void set_curdir(std::string path) { properties_.set_curdir(std::move(path)); }

    bool is_callback_enabled() const noexcept { return properties_.get_callback_files().enabled; }
    const std::string& get_callback_dir() const noexcept { return properties_.get_callback_files().directory; }
    void prepare_callback_output() { handler_.prepare_callback_output(); }
    const std::string& get_callback_param_path() const noexcept { return handler_.get_callback_param_path(); }
    const std::string& get_callback_result_path() const noexcept { return handler_.get_callback_result_path(); }
    zelt_output_target* get_callback_param_output() const noexcept { return handler_.get_param_output_handler(); }
    zelt_output_target* get_callback_result_output() const noexcept { return handler_.get_result_output_handler(); }

    bool is_access_rights_enabled() const noexcept { return properties_.get_docroot_flag(); }
    bool has_acting_user() const noexcept { return properties_.is_unix_user_held(); }
    uid_t get_acting_uid() const { return properties_.get_unix_user().uid; }
    gid_t get_acting_gid() const { return properties_.get_unix_user().gid; }

    const KivdDocumentRoots& get_document_roots() const noexcept { return roots_; }
    // `kCanonical` holds only when the operation has asked for it, and is `kNormalized` otherwise. The peer has no
    // say in `kEntry`, which is the form for whatever cannot be undone.
    AccessStatus check_access(const _rt::KivFile& file, AccessType access, PathForm form) const;
    AccessStatus check_same_root(const _rt::KivFile& first, const _rt::KivFile& second, PathForm form) const;

protected:
    /// Both are borrowed.
    KivdSessionDriver(proto::KivpSessionProperties& properties, KivdSessionOperationHandler& handler)
        : properties_(properties), handler_(handler), roots_(properties.get_docroots()) {}

private:
    using Versions = proto::version::KivpProtocolVersion;

    PathForm effective_form(PathForm form) const;

    proto::KivpSessionProperties& properties_;
    KivdSessionOperationHandler& handler_;
    const KivdDocumentRoots roots_;
};

}  // namespace _kiv::driver::_session

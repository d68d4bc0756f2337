#pragma once

#include "protocol/codec/negotiation/credential.h"
#include "protocol/codec/negotiation/version.h"
#include "protocol/codec/operation/text_block.h"
#include "protocol/messages/message.h"
#include "protocol/messages/session/extra_options.h"
#include "protocol/messages/session/negotiation_members.h"
#include "protocol/messages/session/operation_members.h"

namespace _kiv::proto::msg {

/// What the client asks of the server: first a login, then an operation with its targets, and at last its end.
class KivpRequestMessage final
    : public WithSourcePaths<WithApplicationAttributes<TypedMessage<
          KivpRequestMessage, "Request", MessageType::kRequest, "Unknown next message body on RequestMessage.">>>,
      public ChallengeResponseMember,
      public KeyExchangeMember,
      public ExtraOptionsMember,
      public ModuleControlMember {
public:
    /// Request flag: the operation's last request.
    static constexpr std::uint8_t kFin = 0x01;
    /// Flag of the destination list: no further target follows this request.
    static constexpr std::uint8_t kLastTargets = body::KivpStructDestinationListExtensionBody::kComplete;

    using TypedMessage::create;
    using WithSourcePaths::WithSourcePaths;

    KIV_FIELD(std::uint8_t, get_request_flags, set_request_flags, flags_);
    KIV_BITS(std::uint8_t, has_request_flags, add_request_flags, remove_request_flags, flags_);

    KIV_MEMBER(has_destination, remove_destination, destination_);
    /// Throws `KivpMessageException` for a path that does not fit a body.
    void set_destination_path(ByteView path) { replace_destination(destination_, path, kSource); }
    KIV_GET(get_destination_path, destination_, get_path_path);
    KIV_GET(get_destination_path_length, destination_, get_path_path_length);

    KIV_MEMBER(has_destination_list, remove_destination_list, destinations_);
    KIV_TEST(has_destination_list_flags, destinations_, has_flags, std::uint8_t);
    KIV_SET(add_destination_list_flags, destinations_, add_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_destination_list_flags, destinations_, remove_flags, std::uint8_t);
    bool has_destination_list_room_for(ByteView path) const {
        return destinations_ ? destinations_->has_room_for(path)
                             : body::KivpStructDestinationListExtensionBody().has_room_for(path);
    }
    /// Throws `KivpMessageException`, and keeps the paths it has, when the list is full.
    KIV_SET_CHECKED(add_destination_list_path, destinations_, add_path, ByteView);
    KIV_GET(get_destination_list_paths_count, destinations_, get_paths_count);
    KIV_GET_AT(get_destination_list_path, destinations_, get_path_checked);
    KIV_GET_AT(get_destination_list_path_length, destinations_, get_path_at_path_length);

    bool is_challenge_response_kind_one() const noexcept { return answers_kind_one(); }

    // Setters fill a current credential, which is sent only once it has been appended.
    KIV_GET(get_x509_credentials_count, credentials_, get_body_count);
    KIV_DO_IF_PRESENT(append_x509_credential, credentials_, commit_body);
    KIV_DO_IF_PRESENT(rewind_x509_credentials, credentials_, rewind_bodies);
    KIV_GET(has_more_x509_credentials, credentials_, has_more_bodies);
    KIV_DO_IF_PRESENT(next_x509_credential, credentials_, next_body);
    KIV_TEST(has_x509_credential_flags, credentials_, has_current_body_flags, std::uint8_t);
    KIV_SET(add_x509_credential_flags, credentials_, add_flags, std::uint8_t);
    KIV_SET(remove_x509_credential_flags, credentials_, remove_flags, std::uint8_t);
    KIV_SET(set_x509_credential_encoded, credentials_, set_encoded, ByteView);
    KIV_GET(get_x509_credential_encoded, credentials_, get_encoded);
    KIV_GET(get_x509_credential_encoded_length, credentials_, get_encoded_length);
    KIV_GET(has_x509_credential_signature, credentials_, has_signature);
    void set_x509_credential_signature(std::uint8_t kind, ByteView first, ByteView second) {
        ensure_member(credentials_).set_signature(kind, first, second);
    }
    KIV_GET(get_x509_credential_signature_kind, credentials_, get_signature_kind);
    KIV_GET(get_x509_credential_signature_first, credentials_, get_signature_first);
    KIV_GET(get_x509_credential_signature_first_length, credentials_, get_signature_first_length);
    KIV_GET(get_x509_credential_signature_second, credentials_, get_signature_second);
    KIV_GET(get_x509_credential_signature_second_length, credentials_, get_signature_second_length);
    KIV_DO(remove_x509_credential_signature, credentials_, remove_signature);

    KIV_GET(has_protocol_version_lowest, versions_, has_lowest_version);
    KIV_SET(set_protocol_version_lowest, versions_, set_lowest_version, std::uint8_t);
    KIV_GET(get_protocol_version_lowest, versions_, get_lowest_version);
    KIV_DO_IF_PRESENT(clear_protocol_version_lowest, versions_, clear_lowest_version);
    KIV_GET(has_protocol_version_highest, versions_, has_highest_version);
    KIV_SET(set_protocol_version_highest, versions_, set_highest_version, std::uint8_t);
    KIV_GET(get_protocol_version_highest, versions_, get_highest_version);
    KIV_DO_IF_PRESENT(clear_protocol_version_highest, versions_, clear_highest_version);
    void remove_protocol_version() noexcept { versions_.reset(); }

    // The "text length" is a number that is merely carried; the "owned length" counts the text's bytes.
    KIV_MEMBER(has_text_block, remove_text_block, text_block_);
    KIV_TEST(has_text_block_flags, text_block_, has_text_block_flags, std::uint8_t);
    KIV_SET(add_text_block_flags, text_block_, add_text_block_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_text_block_flags, text_block_, remove_text_block_flags, std::uint8_t);
    KIV_SET(set_text_block_text_length, text_block_, set_text_block_value3, std::uint16_t);
    KIV_GET(get_text_block_text_length, text_block_, get_text_block_value3);
    KIV_SET(set_text_block_text, text_block_, set_text_block_text, ByteView);
    KIV_GET(get_text_block_text, text_block_, get_text_block_text);
    KIV_GET(get_text_block_owned_length, text_block_, get_text_block_text_size);
    KIV_TAKE(take_text_block_text, text_block_, release_text_block_text);

    KIV_MEMBER(has_operation_indicator, remove_operation_indicator, operation_);
    KIV_SET(add_operation_indicator_flags, operation_, add_flags, std::uint8_t);
    KIV_SET(remove_operation_indicator_flags, operation_, remove_flags, std::uint8_t);
    KIV_SET(set_operation_type, operation_, set_operation_type, std::uint8_t);
    KIV_GET(get_operation_type, operation_, get_operation_type);
    KIV_SET(set_operation_id, operation_, set_operation_id, std::uint16_t);
    KIV_GET(get_operation_id, operation_, get_operation_id);

    KIV_MEMBER(has_mode, remove_mode, mode_);
    /// Adds to the bits that are set already.
    void set_mode(std::uint8_t high, std::uint8_t middle, std::uint8_t low) {
        ensure_member(mode_).set_mode_parts(high, middle, low);
    }
    KIV_GET(get_mode_high, mode_, get_mode_high);
    KIV_GET(get_mode_middle, mode_, get_mode_middle);
    KIV_GET(get_mode_low, mode_, get_mode_low);

    KIV_MEMBER(has_path, remove_path, path_);
    KIV_SET_TYPED(set_path, path_, set_path);
    KIV_GET(get_path_type, path_, get_path_type);
    KIV_GET(get_path, path_, get_path_path);
    KIV_GET(get_path_length, path_, get_path_path_length);

    KIV_MEMBER(has_fin, remove_fin, fin_);
    KIV_TEST(has_fin_flags, fin_, has_fin_flags, std::uint8_t);
    KIV_SET(add_fin_flags, fin_, add_fin_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_fin_flags, fin_, remove_fin_flags, std::uint8_t);
    KIV_SET(set_fin_code, fin_, set_fin_code, std::uint16_t);
    KIV_GET(get_fin_code, fin_, get_fin_code);

    KIV_MEMBER(has_operation_options, remove_operation_options, options_);
    KIV_SET(set_operation_options, options_, set_options, std::uint32_t);
    KIV_GET(get_operation_options, options_, get_options);

    // The one record of extra options that a response cannot have.
    bool has_remote_operation_options() const { return remote_operation_.current() != nullptr; }
    void append_remote_operation_options() { remote_operation_.append(); }
    KIV_SET(set_remote_operation_flags, remote_operation_, set_flags, std::uint8_t);
    KIV_GET(get_remote_operation_flags, remote_operation_, get_flags);

private:
    void lay_out(MessageLayout& layout) override;
    std::string trace_fields() const override;

    std::uint8_t flags_ = 0;
    std::optional<body::KivpStructDestinationExtensionBody> destination_;
    std::optional<body::KivpStructDestinationListExtensionBody> destinations_;
    std::optional<body::KivpStructX509CredentialExtensionBundle> credentials_;
    std::optional<body::KivpStructProtocolVersionExtensionBody> versions_;
    std::optional<body::KivpStructTextBlockExtensionBody> text_block_;
    std::optional<body::KivpStructOperationIndicatorExtensionBody> operation_;
    std::optional<body::KivpStructModeExtensionBody> mode_;
    std::optional<body::KivpStructPathExtensionBody> path_;
    std::optional<body::KivpStructFinExtensionBody> fin_;
    std::optional<body::KivpStructOperationOptionsExtensionBody> options_;
    CurrentOptions<body::KivpStructRemoteOperationExtraOptions> remote_operation_{extra_options_};
};

}  // namespace _kiv::proto::msg

#pragma once

#include "protocol/codec/negotiation/credential.h"
#include "protocol/codec/negotiation/encoding.h"
#include "protocol/codec/negotiation/session_properties.h"
#include "protocol/messages/message.h"
#include "protocol/messages/session/negotiation_members.h"

namespace _kiv::proto::msg {

/// The server's first word: its buffer size, the encodings it offers, whether it wants a login, and who it is. The
/// length in its header counts up to 4 bytes that are never sent.
class KivpWelcomeMessage final : public TypedMessage<KivpWelcomeMessage, "Welcome", MessageType::kWelcome,
                                                     "Unknown next message body on WelcomeMessage.">,
                                 public ChallengeMember,
                                 public KeyExchangeMember {
public:
    using Credential = body::KivpStructX509CredentialExtensionBody;

    using TypedMessage::create;
    using TypedMessage::TypedMessage;

    KIV_SET(set_session_buffer_size, properties_, set_value64, std::uint64_t);
    KIV_GET(get_session_buffer_size, properties_, get_value64);

    /// Throws `KivpMessageException` for a code page that the protocol does not have.
    void add_encoding(std::uint16_t code_page);
    KIV_GET(get_encoding_count, encodings_, get_encoding_count);
    KIV_GET_AT_CHECKED(get_encoding_at, encodings_, get_encoding_at);

    // Setters fill a current credential, which is sent only once it has been appended.
    KIV_DO_IF_PRESENT(append_credential, credentials_, commit_body);
    KIV_DO_IF_PRESENT(rewind_credentials, credentials_, rewind_bodies);
    KIV_GET(has_more_credentials, credentials_, has_more_bodies);
    KIV_DO_IF_PRESENT(next_credential, credentials_, next_body);
    KIV_GET(get_current_credential, credentials_, get_current_body);

    KIV_TEST(has_current_credential_flags, credentials_, has_current_body_flags, std::uint8_t);
    KIV_SET(add_credential_flags, credentials_, add_flags, std::uint8_t);
    KIV_SET(remove_credential_flags, credentials_, remove_flags, std::uint8_t);
    KIV_SET(set_credential_encoded, credentials_, set_encoded, ByteView);
    KIV_GET(get_credential_encoded, credentials_, get_encoded);
    KIV_GET(get_credential_encoded_length, credentials_, get_encoded_length);

    KIV_GET(has_credential_signature, credentials_, has_signature);
    void set_credential_signature(std::uint8_t kind, ByteView first, ByteView second) {
        ensure_member(credentials_).set_signature(kind, first, second);
    }
    KIV_GET(get_credential_signature_kind, credentials_, get_signature_kind);
    KIV_GET(get_credential_signature_first, credentials_, get_signature_first);
    KIV_GET(get_credential_signature_first_length, credentials_, get_signature_first_length);
    KIV_GET(get_credential_signature_second, credentials_, get_signature_second);
    KIV_GET(get_credential_signature_second_length, credentials_, get_signature_second_length);

private:
    void lay_out(MessageLayout& layout) override;

    body::KivpStructSessionProperties properties_;
    body::KivpStructEncoding encodings_;
    std::optional<body::KivpStructX509CredentialExtensionBundle> credentials_;
};

}  // namespace _kiv::proto::msg

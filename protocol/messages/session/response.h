#pragma once

#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/compressor.h"
#include "protocol/codec/negotiation/secondary_channel.h"
#include "protocol/codec/negotiation/session_properties.h"
#include "protocol/codec/negotiation/version.h"
#include "protocol/messages/message.h"
#include "protocol/messages/session/extra_options.h"
#include "protocol/messages/session/negotiation_members.h"
#include "protocol/messages/session/operation_members.h"

namespace _kiv::proto::msg {

/// The server's answer: its decisions during the negotiation, and later the end of an operation.
class KivpResponseMessage final
    : public WithSourcePaths<WithApplicationAttributes<TypedMessage<
          KivpResponseMessage, "Response", MessageType::kResponse, "Unknown next message body on ResponseMessage.">>>,
      public ChallengeMember,
      public ExtraOptionsMember,
      public ModuleControlMember {
public:
    /// Status: the negotiation has succeeded, or the operation is over.
    static constexpr std::uint8_t kFinal = 0x01;
    /// Status: the response belongs to the negotiation.
    static constexpr std::uint8_t kNegotiation = 0x02;

    using TypedMessage::create;
    using WithSourcePaths::WithSourcePaths;

    KIV_FIELD(std::uint8_t, get_status_flags, set_status_flags, status_);
    KIV_BITS(std::uint8_t, has_status_flags, add_status_flags, remove_status_flags, status_);

    // The 64-bit value is the session's buffer size, the data its identifier.
    KIV_MEMBER(has_session_properties, remove_session_properties, properties_);
    KIV_TEST(has_session_properties_flags, properties_, has_flags, std::uint8_t);
    KIV_SET(add_session_properties_flags, properties_, add_flags, std::uint8_t);
    KIV_SET(remove_session_properties_flags, properties_, remove_flags, std::uint8_t);
    KIV_SET(set_session_properties_value16, properties_, set_value16, std::uint16_t);
    KIV_GET(get_session_properties_value16, properties_, get_value16);
    KIV_SET(set_session_properties_value64, properties_, set_value64, std::uint64_t);
    KIV_GET(get_session_properties_value64, properties_, get_value64);
    KIV_SET(set_session_properties_data, properties_, set_data, ByteView);
    KIV_GET(get_session_properties_data, properties_, get_data);
    KIV_GET(get_session_properties_data_size, properties_, get_data_size);

    KIV_SET(add_session_properties_secondary_channel_option, properties_, add_secondary_channel_option,
            const body::KivpStructSecondaryChannelOption&);
    KIV_GET(get_session_properties_secondary_channel_option_count, properties_, get_secondary_channel_option_count);
    bool has_session_properties_secondary_channel_option_flags(std::size_t index, std::uint8_t bits) const {
        return properties_ && properties_->has_secondary_channel_option_flags(index, bits);
    }
    KIV_GET_AT(get_session_properties_secondary_channel_option_value1, properties_,
               get_secondary_channel_option_value1);
    KIV_GET_AT(get_session_properties_secondary_channel_option_value2, properties_,
               get_secondary_channel_option_value2);
    KIV_GET_AT(get_session_properties_secondary_channel_option_path, properties_, get_secondary_channel_option_data);
    KIV_GET_AT(get_session_properties_secondary_channel_option_path_length, properties_,
               get_secondary_channel_option_data_length);

    KIV_MEMBER(has_block_cipher, remove_block_cipher, cipher_);
    KIV_GET(get_block_cipher_flags, cipher_, get_flags);
    KIV_TEST(has_block_cipher_flags, cipher_, has_flags, std::uint8_t);
    KIV_SET(add_block_cipher_flags, cipher_, add_flags, std::uint8_t);
    KIV_SET(remove_block_cipher_flags, cipher_, remove_flags, std::uint8_t);
    KIV_GET(get_block_cipher_flags2, cipher_, get_flags2);
    KIV_TEST(has_block_cipher_flags2, cipher_, has_flags2, std::uint8_t);
    KIV_SET(add_block_cipher_flags2, cipher_, add_flags2, std::uint8_t);
    KIV_SET(remove_block_cipher_flags2, cipher_, remove_flags2, std::uint8_t);
    KIV_SET(set_block_cipher_transformation, cipher_, set_transformation, std::uint16_t);
    KIV_GET(get_block_cipher_transformation, cipher_, get_transformation);

    KIV_MEMBER(has_compressor, remove_compressor, compressor_);
    KIV_GET(get_compressor_flags, compressor_, get_flags);
    KIV_TEST(has_compressor_flags, compressor_, has_flags, std::uint8_t);
    KIV_SET(add_compressor_flags, compressor_, add_flags, std::uint8_t);
    KIV_SET(remove_compressor_flags, compressor_, remove_flags, std::uint8_t);
    void set_compressor(std::uint8_t algorithm, std::uint16_t level) {
        ensure_member(compressor_).set_algorithm_and_level(algorithm, level);
    }
    KIV_GET(get_compressor_algorithm, compressor_, get_algorithm);
    KIV_GET(get_compressor_level, compressor_, get_level);

    KIV_MEMBER(has_message_digest, remove_message_digest, digest_);
    /// The length travels as bytes less one, in 8 bits: 0 bits read back as 2048.
    void set_message_digest(std::uint8_t algorithm, unsigned output_bits) {
        ensure_member(digest_).set_algorithm(algorithm, static_cast<std::uint8_t>(output_bits / 8 - 1));
    }
    KIV_GET(get_message_digest_algorithm, digest_, get_algorithm);
    KIV_GET(get_message_digest_output_bits, digest_, get_digest_bits);

    KIV_MEMBER(has_key_exchange1, remove_key_exchange1, key_exchanges_.first);
    void set_key_exchange1(const KeyExchangeValues& values) { KeyExchangePair::fill(key_exchanges_.first, values); }
    KIV_GET(get_key_exchange1_key_algorithm, key_exchanges_.first, get_key_algorithm);
    KIV_GET(get_key_exchange1_key_bits, key_exchanges_.first, get_key_bits);
    KIV_GET(get_key_exchange1_key, key_exchanges_.first, get_key);
    KIV_GET(get_key_exchange1_key_length, key_exchanges_.first, get_key_length);
    KIV_GET(get_key_exchange1_hash_algorithm, key_exchanges_.first, get_hash_algorithm);
    KIV_GET(get_key_exchange1_hash, key_exchanges_.first, get_hash);
    KIV_GET(get_key_exchange1_hash_length, key_exchanges_.first, get_hash_length);

    KIV_MEMBER(has_key_exchange2, remove_key_exchange2, key_exchanges_.second);
    void set_key_exchange2(const KeyExchangeValues& values) { KeyExchangePair::fill(key_exchanges_.second, values); }
    KIV_GET(get_key_exchange2_key_algorithm, key_exchanges_.second, get_key_algorithm);
    KIV_GET(get_key_exchange2_key_bits, key_exchanges_.second, get_key_bits);
    KIV_GET(get_key_exchange2_key, key_exchanges_.second, get_key);
    KIV_GET(get_key_exchange2_key_length, key_exchanges_.second, get_key_length);
    KIV_GET(get_key_exchange2_hash_algorithm, key_exchanges_.second, get_hash_algorithm);
    KIV_GET(get_key_exchange2_hash, key_exchanges_.second, get_hash);
    KIV_GET(get_key_exchange2_hash_length, key_exchanges_.second, get_hash_length);

    KIV_MEMBER(has_error, remove_error, error_);
    KIV_SET(set_error_code, error_, set_error_code, Reason);
    KIV_GET(get_error_code, error_, get_error_code);

    // The negotiated version, in a body. These hide `KivpMessage`'s accessors of the version in the header.
    KIV_GET(has_protocol_version, versions_, has_lowest_version);
    KIV_SET(set_protocol_version, versions_, set_lowest_version, std::uint8_t);
    KIV_GET(get_protocol_version, versions_, get_lowest_version);
    KIV_DO_IF_PRESENT(clear_protocol_version, versions_, clear_lowest_version);
    KIV_GET(has_alternative_protocol_version, versions_, has_highest_version);
    KIV_SET(set_alternative_protocol_version, versions_, set_highest_version, std::uint8_t);
    KIV_GET(get_alternative_protocol_version, versions_, get_highest_version);
    KIV_DO_IF_PRESENT(clear_alternative_protocol_version, versions_, clear_highest_version);
    void remove_protocol_version() noexcept { versions_.reset(); }

    // The outcomes of the hello's commands for the environment, in a list like that of the attributes.
    bool has_environment_modifiers() const noexcept { return !modifiers_.empty(); }
    void rewind_environment_modifiers() noexcept { modifiers_.rewind(); }
    bool has_more_environment_modifiers() const noexcept { return modifiers_.has_next(); }
    void next_environment_modifier() { next_entry(modifiers_, kSource); }
    void append_environment_modifier();
    void clear_environment_modifiers() noexcept { modifiers_.clear(); }
    KIV_TEST(has_environment_modifier_flags, modifiers_, has_modifier_flags, std::uint8_t);
    KIV_SET(add_environment_modifier_flags, modifiers_, add_modifier_flags, std::uint8_t);
    KIV_SET(remove_environment_modifier_flags, modifiers_, remove_modifier_flags, std::uint8_t);
    KIV_SET(set_environment_modifier_command, modifiers_, set_modifier_command, std::uint8_t);
    KIV_GET(get_environment_modifier_command, modifiers_, get_modifier_command);
    KIV_SET(set_environment_modifier_error_code, modifiers_, set_modifier_error_code, std::uint16_t);
    KIV_GET(get_environment_modifier_error_code, modifiers_, get_modifier_error_code);
    KIV_SET(set_environment_modifier_name, modifiers_, set_modifier_name, ByteView);
    KIV_GET(get_environment_modifier_name, modifiers_, get_modifier_name);
    KIV_GET(get_environment_modifier_name_length, modifiers_, get_modifier_name_length);
    KIV_SET(set_environment_modifier_value, modifiers_, set_modifier_value, ByteView);
    KIV_GET(get_environment_modifier_value, modifiers_, get_modifier_value);
    KIV_GET(get_environment_modifier_value_length, modifiers_, get_modifier_value_length);

    // Options as bodies of their own, apart from those inside the session properties.
    KIV_DO_IF_PRESENT(append_secondary_channel_option, channel_options_, commit_body);
    KIV_DO_IF_PRESENT(rewind_secondary_channel_options, channel_options_, rewind_bodies);
    KIV_GET(has_more_secondary_channel_options, channel_options_, has_more_bodies);
    KIV_DO_IF_PRESENT(next_secondary_channel_option, channel_options_, next_body);
    KIV_GET(get_current_secondary_channel_option, channel_options_, get_current_body);
    KIV_TEST(has_secondary_channel_option_flags, channel_options_, has_option_flags, std::uint8_t);
    KIV_SET(add_secondary_channel_option_flags, channel_options_, add_option_flags, std::uint8_t);
    KIV_SET(remove_secondary_channel_option_flags, channel_options_, remove_option_flags, std::uint8_t);
    KIV_SET(set_secondary_channel_option_value1, channel_options_, set_option_value1, std::uint16_t);
    KIV_GET(get_secondary_channel_option_value1, channel_options_, get_option_value1);
    KIV_SET(set_secondary_channel_option_value2, channel_options_, set_option_value2, std::uint16_t);
    KIV_GET(get_secondary_channel_option_value2, channel_options_, get_option_value2);
    KIV_SET(set_secondary_channel_option_path, channel_options_, set_option_data, ByteView);
    KIV_GET(get_secondary_channel_option_path, channel_options_, get_option_data);
    KIV_GET(get_secondary_channel_option_path_length, channel_options_, get_option_data_length);

private:
    void lay_out(MessageLayout& layout) override;
    std::string trace_fields() const override;

    std::uint8_t status_ = 0;
    std::optional<body::KivpStructSessionPropertiesResponseExtensionBody> properties_;
    std::optional<body::KivpStructBlockCipherResponseExtensionBody> cipher_;
    std::optional<body::KivpStructCompressorResponseExtensionBody> compressor_;
    std::optional<body::KivpStructMessageDigestResponseExtensionBody> digest_;
    KeyExchangePair key_exchanges_;
    std::optional<body::KivpStructErrorExtensionBody> error_;
    std::optional<body::KivpStructProtocolVersionExtensionBody> versions_;
    EntryList<body::KivpStructSessionEnvironmentModifierExtensionBody> modifiers_;
    std::optional<body::KivpStructSecondaryChannelOptionExtensionBundle> channel_options_;
};

}  // namespace _kiv::proto::msg

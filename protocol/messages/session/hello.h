#pragma once

#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/compressor.h"
#include "protocol/codec/negotiation/encoding.h"
#include "protocol/codec/negotiation/secondary_channel.h"
#include "protocol/codec/negotiation/session_properties.h"
#include "protocol/codec/negotiation/version.h"
#include "protocol/messages/message.h"
#include "protocol/messages/session/negotiation_members.h"
#include "protocol/messages/session/operation_members.h"

namespace _kiv::proto::msg {

/// The client's answer to the welcome and its offer for the session, or a secondary channel's request to join one. The
/// length in its header counts up to 4 bytes that are never sent.
class KivpHelloMessage final
    : public WithApplicationAttributeList<
          TypedMessage<KivpHelloMessage, "Hello", MessageType::kHello, "Unknown next message body on HelloMessage.">>,
      public FlagByte,
      public ChallengeResponseMember {
public:
    using TypedMessage::create;
    using WithApplicationAttributeList::WithApplicationAttributeList;

    KIV_FIELD(std::uint8_t, get_application_type, set_application_type, application_type_);
    KIV_FIELD(std::uint32_t, get_session_options, set_session_options, session_options_);
    KIV_BITS(std::uint32_t, has_session_options, add_session_options, remove_session_options, session_options_);

    /// Three values of 6, 6 and 4 bits that share a word. Nothing here gives them a meaning.
    void set_packed_values(std::uint8_t first, std::uint8_t second, std::uint8_t third) noexcept;
    std::uint8_t get_packed_value1() const noexcept;
    std::uint8_t get_packed_value2() const noexcept;
    std::uint8_t get_packed_value3() const noexcept;

    KIV_TEST(has_session_flags, properties_, has_flags, std::uint8_t);
    KIV_SET(add_session_flags, properties_, add_flags, std::uint8_t);
    KIV_SET(remove_session_flags, properties_, remove_flags, std::uint8_t);
    KIV_SET(set_session_property_id, properties_, set_property_id, std::uint16_t);
    KIV_GET(get_session_property_id, properties_, get_property_id);
    KIV_SET(set_session_buffer_size, properties_, set_value64, std::uint64_t);
    KIV_GET(get_session_buffer_size, properties_, get_value64);

    // Commands for the server's environment. Setters fill a current one, which is sent only once it has been appended.
    KIV_DO(append_modifier, properties_, append_current_modifier);
    KIV_DO(rewind_modifiers, properties_, rewind_modifiers);
    KIV_GET(has_more_modifiers, properties_, has_more_modifiers);
    KIV_DO(next_modifier, properties_, next_modifier);
    KIV_TEST(has_modifier_flags, properties_, has_current_modifier_flags, std::uint8_t);
    KIV_SET(add_modifier_flags, properties_, add_current_modifier_flags, std::uint8_t);
    KIV_SET(remove_modifier_flags, properties_, remove_current_modifier_flags, std::uint8_t);
    KIV_SET(set_modifier_command, properties_, set_current_modifier_command, std::uint8_t);
    KIV_GET(get_modifier_command, properties_, get_current_modifier_command);
    KIV_SET(set_modifier_error_code, properties_, set_current_modifier_error_code, std::uint16_t);
    KIV_GET(get_modifier_error_code, properties_, get_current_modifier_error_code);
    KIV_SET(set_modifier_name, properties_, set_current_modifier_name, ByteView);
    KIV_GET(get_modifier_name, properties_, get_current_modifier_name);
    KIV_GET(get_modifier_name_length, properties_, get_current_modifier_name_length);
    KIV_SET(set_modifier_value, properties_, set_current_modifier_value, ByteView);
    KIV_GET(get_modifier_value, properties_, get_current_modifier_value);
    KIV_GET(get_modifier_value_length, properties_, get_current_modifier_value_length);

    /// Throws `KivpMessageException` for a code page that the protocol does not have.
    void add_encoding(std::uint16_t code_page);
    /// The first one. Throws `KivpMessageException` when there is none.
    std::uint16_t get_encoding() const;

    /// A hello has a destination or sources: either setter throws `KivpMessageException` when the other came first.
    void set_destination(ByteView path);
    KIV_GET(get_destination, destination_, get_path_path);
    KIV_GET(get_destination_length, destination_, get_path_path_length);
    void remove_destination() noexcept { destination_.reset(); }

    void add_source(ByteView path);
    KIV_GET(get_source_count, source_, get_paths_count);
    KIV_GET_AT(get_source_at, source_, get_path_checked);
    KIV_GET_AT(get_source_length_at, source_, get_path_at_path_length);
    void remove_source() noexcept { source_.reset(); }

    KIV_MEMBER(has_no_app_io, remove_no_app_io, no_app_io_);
    KIV_TEST(has_no_app_io_flags, no_app_io_, has_flags, std::uint8_t);
    KIV_SET(add_no_app_io_flags, no_app_io_, add_flags, std::uint8_t);
    KIV_SET(remove_no_app_io_flags, no_app_io_, remove_flags, std::uint8_t);
    void set_no_app_io_values(std::uint32_t file_count, std::uint64_t file_size) {
        ensure_member(no_app_io_).assign_file_spec(file_count, file_size);
    }
    KIV_GET(get_no_app_io_value, no_app_io_, get_file_count);
    KIV_GET(get_no_app_io_value64, no_app_io_, get_file_size);
    KIV_SET(set_no_app_io_extra, no_app_io_, set_extension_value, std::uint32_t);
    KIV_GET(get_no_app_io_extra, no_app_io_, get_extension_value);

    /// True for an answer of `ChallengeKind::kOne`.
    bool get_challenge_response_flag() const noexcept { return answers_kind_one(); }

    bool has_block_cipher() const noexcept { return cipher_.has_value(); }
    KIV_GET(get_cipher_flags, cipher_, get_flags);
    KIV_SET(add_cipher_flags, cipher_, add_flags, std::uint8_t);
    KIV_SET(remove_cipher_flags, cipher_, remove_flags, std::uint8_t);
    KIV_GET(get_cipher_flags2, cipher_, get_flags2);
    KIV_TEST(has_cipher_flags2, cipher_, has_flags2, std::uint8_t);
    KIV_SET(add_cipher_flags2, cipher_, add_flags2, std::uint8_t);
    KIV_SET(remove_cipher_flags2, cipher_, remove_flags2, std::uint8_t);
    KIV_TEST(has_cipher_transformation, cipher_, has_transformation, std::uint16_t);
    KIV_SET_CHECKED(add_cipher_transformation, cipher_, add_transformation, std::uint8_t);
    KIV_GET(get_cipher_transformation_count, cipher_, get_transformation_count);
    KIV_GET_AT_CHECKED(get_cipher_transformation_at, cipher_, get_transformation_at);

    bool has_compressor() const noexcept { return compressor_.has_value(); }
    KIV_GET(get_compressor_flags, compressor_, get_flags);
    KIV_SET(add_compressor_flags, compressor_, add_flags, std::uint8_t);
    KIV_SET(remove_compressor_flags, compressor_, remove_flags, std::uint8_t);
    void set_compressor_spec(std::uint8_t algorithm, std::uint16_t levels) {
        ensure_member(compressor_).set_algorithm_and_level(algorithm, levels);
    }
    KIV_GET(get_compressor_algorithm, compressor_, get_algorithm);
    KIV_GET(get_compressor_level, compressor_, get_level);

    KIV_SET(add_digest_algorithm, digest_, add_algorithm, std::uint8_t);
    KIV_GET(get_digest_algorithm_count, digest_, get_algorithm_count);
    KIV_GET_AT_CHECKED(get_digest_algorithm_at, digest_, get_algorithm_at);

    KIV_MEMBER(has_key_exchange, remove_key_exchange, key_exchanges_.first);
    void set_key_exchange(const KeyExchangeValues& values) { KeyExchangePair::fill(key_exchanges_.first, values); }
    KIV_GET(get_key_exchange_key_algorithm, key_exchanges_.first, get_key_algorithm);
    KIV_GET(get_key_exchange_key_bits, key_exchanges_.first, get_key_bits);
    KIV_GET(get_key_exchange_key, key_exchanges_.first, get_key);
    KIV_GET(get_key_exchange_key_length, key_exchanges_.first, get_key_length);
    KIV_GET(get_key_exchange_hash_algorithm, key_exchanges_.first, get_hash_algorithm);
    KIV_GET(get_key_exchange_hash, key_exchanges_.first, get_hash);
    KIV_GET(get_key_exchange_hash_length, key_exchanges_.first, get_hash_length);

    KIV_MEMBER(has_key_exchange_2, remove_key_exchange_2, key_exchanges_.second);
    void set_key_exchange_2(const KeyExchangeValues& values) { KeyExchangePair::fill(key_exchanges_.second, values); }
    KIV_GET(get_key_exchange_key_algorithm_2, key_exchanges_.second, get_key_algorithm);
    KIV_GET(get_key_exchange_key_bits_2, key_exchanges_.second, get_key_bits);
    KIV_GET(get_key_exchange_key_2, key_exchanges_.second, get_key);
    KIV_GET(get_key_exchange_key_length_2, key_exchanges_.second, get_key_length);
    KIV_GET(get_key_exchange_hash_algorithm_2, key_exchanges_.second, get_hash_algorithm);
    KIV_GET(get_key_exchange_hash_2, key_exchanges_.second, get_hash);
    KIV_GET(get_key_exchange_hash_length_2, key_exchanges_.second, get_hash_length);

    KIV_GET(has_lowest_version, versions_, has_lowest_version);
    KIV_SET(set_lowest_version, versions_, set_lowest_version, std::uint8_t);
    KIV_GET(get_lowest_version, versions_, get_lowest_version);
    KIV_DO_IF_PRESENT(clear_lowest_version, versions_, clear_lowest_version);
    KIV_GET(has_highest_version, versions_, has_highest_version);
    KIV_SET(set_highest_version, versions_, set_highest_version, std::uint8_t);
    KIV_GET(get_highest_version, versions_, get_highest_version);
    KIV_DO_IF_PRESENT(clear_highest_version, versions_, clear_highest_version);
    void remove_protocol_version() noexcept { versions_.reset(); }

    // The current application attribute, whose "flags" are its identifier.
    KIV_SET(set_attribute_flags, attributes_, set_attribute_id, std::uint8_t);
    KIV_GET(get_attribute_flags, attributes_, get_attribute_id);
    KIV_TEST(is_attribute_type, attributes_, is_value_type, std::uint8_t);
    KIV_SET(set_attribute_string, attributes_, set_string, ByteView);
    KIV_GET(get_attribute_string, attributes_, get_string);
    KIV_GET(get_attribute_string_length, attributes_, get_string_length);
    KIV_SET(set_attribute_u8, attributes_, set_u8, std::uint8_t);
    KIV_GET(get_attribute_u8, attributes_, get_u8);
    KIV_SET(set_attribute_u16, attributes_, set_u16, std::uint16_t);
    KIV_GET(get_attribute_u16, attributes_, get_u16);
    KIV_SET(set_attribute_u32, attributes_, set_u32, std::uint32_t);
    KIV_GET(get_attribute_u32, attributes_, get_u32);
    KIV_SET(set_attribute_u64, attributes_, set_u64, std::uint64_t);
    KIV_GET(get_attribute_u64, attributes_, get_u64);
    KIV_SET(set_attribute_double, attributes_, set_double, double);
    KIV_GET(get_attribute_double, attributes_, get_double);
    KIV_SET(set_attribute_float, attributes_, set_float, float);
    KIV_GET(get_attribute_float, attributes_, get_float);

    // A secondary channel's number, then the session's identifier, the encrypted block and the MAC.
    KIV_MEMBER(has_secondary_channel_request, remove_secondary_channel_request, channel_request_);
    KIV_TEST(has_secondary_channel_flags, channel_request_, has_flags, std::uint8_t);
    KIV_SET(add_secondary_channel_flags, channel_request_, add_flags, std::uint8_t);
    KIV_SET(remove_secondary_channel_flags, channel_request_, remove_flags, std::uint8_t);
    KIV_SET(set_secondary_channel_value, channel_request_, set_request_value, std::uint16_t);
    KIV_GET(get_secondary_channel_value, channel_request_, get_request_value);
    KIV_SET(set_secondary_channel_data1, channel_request_, set_identifier, ByteView);
    KIV_GET(get_secondary_channel_data1, channel_request_, get_identifier);
    KIV_GET(get_secondary_channel_data1_size, channel_request_, get_identifier_size);
    KIV_SET(set_secondary_channel_data2, channel_request_, set_encrypted, ByteView);
    KIV_GET(get_secondary_channel_data2, channel_request_, get_encrypted);
    KIV_GET(get_secondary_channel_data2_length, channel_request_, get_encrypted_length);
    KIV_SET(set_secondary_channel_data3, channel_request_, set_mac, ByteView);
    KIV_GET(get_secondary_channel_data3, channel_request_, get_mac);
    KIV_GET(get_secondary_channel_data3_length, channel_request_, get_mac_length);

private:
    void lay_out(MessageLayout& layout) override;
    std::string trace_fields() const override;

    std::uint8_t application_type_ = 0;
    std::uint16_t packed_values_ = 0;
    std::uint32_t session_options_ = 0;
    body::KivpStructSessionProperties properties_;
    body::KivpStructEncoding encodings_;
    std::optional<body::KivpStructDestinationExtensionBody> destination_;
    std::optional<body::KivpStructSourceExtensionBody> source_;
    std::optional<body::KivpStructNoApplicationIOExtensionBody> no_app_io_;
    std::optional<body::KivpStructBlockCipherExtensionBody> cipher_;
    std::optional<body::KivpStructCompressorExtensionBody> compressor_;
    std::optional<body::KivpStructMessageDigestExtensionBody> digest_;
    KeyExchangePair key_exchanges_;
    std::optional<body::KivpStructProtocolVersionExtensionBody> versions_;
    std::optional<body::KivpStructSecondaryChannelRequestExtensionBody> channel_request_;
};

}  // namespace _kiv::proto::msg

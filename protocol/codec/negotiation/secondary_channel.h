#pragma once

#include "protocol/codec/bundle.h"

namespace _kiv::proto::msg::_struct::body {

/// How a secondary channel introduces itself: the session that it joins, its number, and either both or neither of an
/// encrypted block and a MAC that bind it to that session.
class KivpStructSecondaryChannelRequestExtensionBody final
    : public Body<"SecondaryChannelRequest", body_type::kSecondaryChannelRequest, Length::kPadded, Trace::kElided>,
      public FlagByte {
public:
    static constexpr std::uint8_t kHasMac = 0x80;
    static constexpr std::uint8_t kHasEncrypted = 0x40;

    KIV_FIELD(std::uint16_t, get_request_value, set_request_value, channel_);

    KIV_STRING(get_identifier, get_identifier_size, identifier_);
    /// Throws `ZeltIllegalArgumentException` unless the size is a power of two from 8 to 1024.
    void set_identifier(ByteView identifier);

    // `set_` also sets the block's flag.
    KIV_STRING(get_encrypted, get_encrypted_length, encrypted_);
    void assign_encrypted(ByteView encrypted) { store(encrypted_, encrypted); }
    void set_encrypted(ByteView encrypted);
    KIV_STRING(get_mac, get_mac_length, mac_);
    void assign_mac(ByteView mac) { store(mac_, mac); }
    void set_mac(ByteView mac);

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override { return hex_fields(flags_, identifier_); }

    std::uint8_t size_code_ = 0;
    std::uint16_t channel_ = 0;
    Bytes identifier_;
    Bytes encrypted_;
    Bytes mac_;
};

/// Describes one secondary channel that the client is to open.
class KivpStructSecondaryChannelOption final
    : public ValueStructure<"SecondaryChannelOption", KivpStructSecondaryChannelOption>,
      public FlagByte {
public:
    static constexpr std::uint8_t kHasData = 0x80;
    static constexpr std::uint8_t kMoreFollow = 0x10;
    /// Not set by `set_value2`.
    static constexpr std::uint8_t kHasValue2 = 0x08;
    // The transports that the channel may use. The first value is their port, the second that of Xarn, the data a host.
    static constexpr std::uint8_t kSecureWebSocket = 0x04;
    static constexpr std::uint8_t kWebSocket = 0x02;
    static constexpr std::uint8_t kTcp = 0x01;

    KIV_FIELD(std::uint16_t, get_value1, set_value1, value1_);
    KIV_FIELD(std::uint16_t, get_value2, set_value2, value2_);
    KIV_STRING(get_data, get_data_length, data_);
    void assign_data(ByteView data) { data_ = zelt::copy_of(checked_string(kSource, data)); }
    /// Also sets `kHasData`.
    void set_data(ByteView data);

    void code(Fields& io);

private:
    std::uint16_t value1_ = 0;
    std::uint16_t value2_ = 0;
    Bytes data_;
};

class KivpStructSecondaryChannelOptionExtensionBody final
    : public Body<"SecondaryChannelOption", body_type::kSecondaryChannelOption, Length::kPadded, Trace::kElided> {
public:
    KIV_TEST(has_option_flags, option_, has_flags, std::uint8_t);
    KIV_SET(add_option_flags, option_, add_flags, std::uint8_t);
    KIV_SET(remove_option_flags, option_, remove_flags, std::uint8_t);
    KIV_GET(get_option_value1, option_, get_value1);
    KIV_SET(set_option_value1, option_, set_value1, std::uint16_t);
    KIV_GET(get_option_value2, option_, get_value2);
    KIV_SET(set_option_value2, option_, set_value2, std::uint16_t);
    KIV_GET(get_option_data, option_, get_data);
    KIV_GET(get_option_data_length, option_, get_data_length);
    KIV_SET(set_option_data, option_, set_data, ByteView);

private:
    void code(Fields& io) override { io(option_); }

    KivpStructSecondaryChannelOption option_;
};

class KivpStructSecondaryChannelOptionExtensionBundle final
    : public BodyRun<"SecondaryChannelOption", KivpStructSecondaryChannelOptionExtensionBody> {
public:
    KIV_TEST(has_option_flags, bodies_, has_option_flags, std::uint8_t);
    KIV_SET(add_option_flags, bodies_, add_option_flags, std::uint8_t);
    KIV_SET(remove_option_flags, bodies_, remove_option_flags, std::uint8_t);
    KIV_GET(get_option_value1, bodies_, get_option_value1);
    KIV_SET(set_option_value1, bodies_, set_option_value1, std::uint16_t);
    KIV_GET(get_option_value2, bodies_, get_option_value2);
    KIV_SET(set_option_value2, bodies_, set_option_value2, std::uint16_t);
    KIV_GET(get_option_data, bodies_, get_option_data);
    KIV_GET(get_option_data_length, bodies_, get_option_data_length);
    KIV_SET(set_option_data, bodies_, set_option_data, ByteView);
};

}  // namespace _kiv::proto::msg::_struct::body

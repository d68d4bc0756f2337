#pragma once

#include <vector>

#include "protocol/codec/negotiation/attributes.h"
#include "protocol/codec/negotiation/secondary_channel.h"

namespace _kiv::proto::msg::_struct::body {

/// Opens the WELCOME and the HELLO: the congestion mode (the property id), the session buffer size (the 64-bit value)
/// and the commands for the serving side's environment. Those end only with a flag, so a receiver gives `read` the
/// length of the message as its limit.
class KivpStructSessionProperties final : public ValueStructure<"SessionProperties", KivpStructSessionProperties>,
                                          public FlagByte {
public:
    static constexpr std::uint8_t kHasModifiers = 0x80;

    KIV_FIELD(std::uint16_t, get_property_id, set_property_id, property_id_);
    KIV_FIELD(std::uint64_t, get_value64, set_value64, value64_);

    bool has_modifiers() const noexcept { return !modifiers_.empty(); }
    void rewind_modifiers() noexcept { modifiers_.rewind(); }
    bool has_more_modifiers() const noexcept { return modifiers_.has_next(); }
    /// Throws `KivpStructException` at the end.
    KivpStructSessionEnvironmentModifier& next_modifier() { return modifiers_.next(kSource); }
    void append_current_modifier() { modifiers_.append_current(); }

    KIV_TEST(has_current_modifier_flags, modifiers_, has_flags, std::uint8_t);
    KIV_SET(add_current_modifier_flags, modifiers_, add_flags, std::uint8_t);
    KIV_SET(remove_current_modifier_flags, modifiers_, remove_flags, std::uint8_t);
    KIV_SET(set_current_modifier_command, modifiers_, set_command, std::uint8_t);
    KIV_GET(get_current_modifier_command, modifiers_, get_command);
    KIV_SET(set_current_modifier_error_code, modifiers_, set_error_code, std::uint16_t);
    KIV_GET(get_current_modifier_error_code, modifiers_, get_error_code);
    KIV_SET(set_current_modifier_name, modifiers_, set_name, ByteView);
    KIV_GET(get_current_modifier_name, modifiers_, get_name);
    KIV_GET(get_current_modifier_name_length, modifiers_, get_name_length);
    KIV_SET(set_current_modifier_value, modifiers_, set_value, ByteView);
    KIV_GET(get_current_modifier_value, modifiers_, get_value);
    KIV_GET(get_current_modifier_value_length, modifiers_, get_value_length);

    /// Announces the modifiers and marks the last of them.
    void prepare() noexcept;
    void code(Fields& io);

private:
    std::uint16_t property_id_ = 0;
    std::uint64_t value64_ = 0;
    EntryList<KivpStructSessionEnvironmentModifier> modifiers_;
};

/// The server's answers to the HELLO's properties, and maybe the session's identifier with the secondary channels to
/// open. An identifier needs at least one option behind it, since a reader would take the padding for one: `write`
/// refuses it alone.
class KivpStructSessionPropertiesResponseExtensionBody final
    : public Body<"SessionPropertiesResponse", body_type::kSessionPropertiesResponse, Length::kPadded>,
      public FlagByte {
public:
    static constexpr std::uint8_t kHasSecondaryChannels = 0x08;

    KIV_FIELD(std::uint16_t, get_value16, set_value16, value16_);
    KIV_FIELD(std::uint64_t, get_value64, set_value64, value64_);

    /// The session's identifier.
    KIV_STRING(get_data, get_data_size, identifier_);
    /// Throws `ZeltIllegalArgumentException` unless the size is a power of two from 8 to 1024.
    void assign_data(ByteView identifier);
    /// The same, and sets `kHasSecondaryChannels`.
    void set_data(ByteView identifier);

    /// Throws `KivpStructException` when the body has no room for it.
    void add_secondary_channel_option(KivpStructSecondaryChannelOption option);
    std::size_t get_secondary_channel_option_count() const noexcept { return options_.size(); }
    /// Throws `KivpStructException` beyond the end, as do the five below.
    const KivpStructSecondaryChannelOption& get_secondary_channel_option_at(std::size_t index) const;
    bool has_secondary_channel_option_flags(std::size_t index, std::uint8_t bits) const {
        return get_secondary_channel_option_at(index).has_flags(bits);
    }
    std::uint16_t get_secondary_channel_option_value1(std::size_t index) const {
        return get_secondary_channel_option_at(index).get_value1();
    }
    std::uint16_t get_secondary_channel_option_value2(std::size_t index) const {
        return get_secondary_channel_option_at(index).get_value2();
    }
    ByteView get_secondary_channel_option_data(std::size_t index) const {
        return get_secondary_channel_option_at(index).get_data();
    }
    std::size_t get_secondary_channel_option_data_length(std::size_t index) const {
        return get_secondary_channel_option_data(index).size();
    }

    void update_length() override;

private:
    void code(Fields& io) override;

    std::uint8_t size_code_ = 0;
    std::uint16_t value16_ = 0;
    std::uint64_t value64_ = 0;
    Bytes identifier_;
    std::vector<KivpStructSecondaryChannelOption> options_;
    std::size_t options_size_ = 0;
};

}  // namespace _kiv::proto::msg::_struct::body

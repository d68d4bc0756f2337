#pragma once

// Small named values that the two sides of a session tell each other.

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// One attribute of the application: a string in the transport's encoding, or an unsigned integer. A getter of another
/// type than the value's, and an integer setter when there is a value already, throw `ZeltIllegalStateException`.
class KivpStructApplicationAttributeExtensionBody final
    : public Body<"ApplicationAttribute", body_type::kApplicationAttribute, Length::kOpen, Trace::kPadOnWrite> {
public:
    // The types of value; 0 while there is none.
    static constexpr std::uint8_t kString = 1;
    static constexpr std::uint8_t kU8 = 2;
    static constexpr std::uint8_t kU16 = 3;
    static constexpr std::uint8_t kU32 = 4;
    static constexpr std::uint8_t kU64 = 5;

    KIV_FIELD(std::uint8_t, get_attribute_id, set_attribute_id, id_);
    KIV_FIELD(std::uint8_t, get_value_type, set_value_type, type_);
    bool is_value_type(std::uint8_t type) const noexcept { return type_ == type; }

    /// Leaves the type alone.
    void assign_value(ByteView value) { store(value_, value); }
    void set_string(ByteView text);
    ByteView get_string() const;
    std::size_t get_string_length() const { return get_string().size(); }

    void set_u8(std::uint8_t value) { set_integer(kU8, value); }
    void set_u16(std::uint16_t value) { set_integer(kU16, value); }
    void set_u32(std::uint32_t value) { set_integer(kU32, value); }
    void set_u64(std::uint64_t value) { set_integer(kU64, value); }
    std::uint8_t get_u8() const { return static_cast<std::uint8_t>(get_integer(kU8)); }
    std::uint16_t get_u16() const { return static_cast<std::uint16_t>(get_integer(kU16)); }
    std::uint32_t get_u32() const { return static_cast<std::uint32_t>(get_integer(kU32)); }
    std::uint64_t get_u64() const { return get_integer(kU64); }

    // The wire has no type for these: they throw `ZeltUnsupportedOperationException`.
    void set_float(float) { throw_unsupported(); }
    void set_double(double) { throw_unsupported(); }
    float get_float() const { throw_unsupported(); }
    double get_double() const { throw_unsupported(); }

private:
    [[noreturn]] static void throw_unsupported();
    void set_integer(std::uint8_t type, std::uint64_t value);
    std::uint64_t get_integer(std::uint8_t type) const;

    void code(Fields& io) override;
    std::string trace_fields(Direction) const override { return hex_fields(type_, id_, value_); }

    std::uint8_t type_ = 0;
    std::uint8_t id_ = 0;
    Bytes value_;
};

/// A command on one variable of the serving side's environment, and its outcome.
class KivpStructSessionEnvironmentModifier final
    : public ValueStructure<"SessionEnvironmentModifier", KivpStructSessionEnvironmentModifier>,
      public FlagByte {
public:
    // Flags.
    static constexpr std::uint8_t kLast = 0x40;
    static constexpr std::uint8_t kOverwrite = 0x01;
    // Commands.
    static constexpr std::uint8_t kSet = 1;
    static constexpr std::uint8_t kUnset = 2;
    static constexpr std::uint8_t kGet = 3;

    static constexpr bool is_valid_command(std::uint8_t command) noexcept { return command >= kSet && command <= kGet; }
    /// Throws `ZeltIllegalArgumentException` for an unknown one. A received command is not checked.
    void set_command(std::uint8_t command);
    std::uint8_t get_command() const noexcept { return command_; }
    /// The serving side's `errno`, 0 on success.
    KIV_FIELD(std::uint16_t, get_error_code, set_error_code, error_code_);

    KIV_STRING(get_name, get_name_length, name_);
    KIV_STRING(get_value, get_value_length, value_);
    void set_name(ByteView name) { name_ = zelt::copy_of(checked_string(kSource, name)); }
    void set_value(ByteView value) { value_ = zelt::copy_of(checked_string(kSource, value)); }

    void code(Fields& io);

private:
    std::uint8_t command_ = 0;
    std::uint16_t error_code_ = 0;
    Bytes name_;
    Bytes value_;
};

class KivpStructSessionEnvironmentModifierExtensionBody final
    : public Body<"SessionEnvironmentModifier", body_type::kSessionEnvironmentModifier, Length::kPadded, Trace::kNone,
                  Complaint::kPadding> {
public:
    KIV_TEST(has_modifier_flags, modifier_, has_flags, std::uint8_t);
    KIV_SET(add_modifier_flags, modifier_, add_flags, std::uint8_t);
    KIV_SET(remove_modifier_flags, modifier_, remove_flags, std::uint8_t);
    KIV_SET(set_modifier_command, modifier_, set_command, std::uint8_t);
    KIV_GET(get_modifier_command, modifier_, get_command);
    KIV_SET(set_modifier_error_code, modifier_, set_error_code, std::uint16_t);
    KIV_GET(get_modifier_error_code, modifier_, get_error_code);
    KIV_SET(set_modifier_name, modifier_, set_name, ByteView);
    KIV_GET(get_modifier_name, modifier_, get_name);
    KIV_GET(get_modifier_name_length, modifier_, get_name_length);
    KIV_SET(set_modifier_value, modifier_, set_value, ByteView);
    KIV_GET(get_modifier_value, modifier_, get_value);
    KIV_GET(get_modifier_value_length, modifier_, get_value_length);

private:
    void code(Fields& io) override { io(modifier_); }

    KivpStructSessionEnvironmentModifier modifier_;
};

}  // namespace _kiv::proto::msg::_struct::body

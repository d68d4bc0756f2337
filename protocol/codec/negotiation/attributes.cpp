#include "protocol/codec/negotiation/attributes.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltUnsupportedOperationException;

using Attribute = KivpStructApplicationAttributeExtensionBody;

bool is_integer(std::uint8_t type) noexcept {
    return type >= Attribute::kU8 && type <= Attribute::kU64;
}

std::size_t width_of(std::uint8_t integer_type) noexcept {
    return std::size_t{1} << (integer_type - Attribute::kU8);
}

}  // namespace

void KivpStructApplicationAttributeExtensionBody::throw_unsupported() {
    throw ZeltUnsupportedOperationException(kSource);
}

void KivpStructApplicationAttributeExtensionBody::set_string(ByteView text) {
    assign_value(text);
    type_ = kString;
}

ByteView KivpStructApplicationAttributeExtensionBody::get_string() const {
    if (type_ != kString)
        throw ZeltIllegalStateException(kSource);
    return value_;
}

void KivpStructApplicationAttributeExtensionBody::set_integer(std::uint8_t type, std::uint64_t value) {
    if (!value_.empty())
        throw ZeltIllegalStateException(kSource);
    std::array<std::uint8_t, sizeof value> bytes;
    zelt::store_big_endian(bytes.data(), value);
    assign_value(ByteView(bytes).last(width_of(type)));
    type_ = type;
}

std::uint64_t KivpStructApplicationAttributeExtensionBody::get_integer(std::uint8_t type) const {
    if (type_ != type || value_.size() != width_of(type))
        throw ZeltIllegalStateException(kSource);
    std::uint64_t value = 0;
    for (const std::uint8_t byte : value_)
        value = value << 8 | byte;
    return value;
}

void KivpStructApplicationAttributeExtensionBody::code(Fields& io) {
    io(type_, id_);
    const std::size_t length = io.length_of(value_);
    if (!io.is_sizing() && is_integer(type_) && length != width_of(type_))
        io.fail();
    io.bytes(value_, length);
}

void KivpStructSessionEnvironmentModifier::set_command(std::uint8_t command) {
    if (!is_valid_command(command))
        throw ZeltIllegalArgumentException(kSource);
    command_ = command;
}

void KivpStructSessionEnvironmentModifier::code(Fields& io) {
    io.expect(8);
    io(flags_, command_, error_code_);
    const std::size_t name_length = io.length_of(name_);
    const std::size_t value_length = io.length_of(value_);
    io.bytes(name_, name_length);
    io.bytes(value_, value_length);
}

}  // namespace _kiv::proto::msg::_struct::body

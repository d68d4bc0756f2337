#include "protocol/codec/file/file_request.h"

#include "protocol/codec/file/file_fin.h"
#include "protocol/codec/negotiation/algorithms.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructFileRequestExtensionBody::set_digest(std::uint8_t algorithm, ByteView digest) {
    if (digest.size() > KivpStructFileFin::kMaxDigestLength)
        throw KivpStructException(kSource);
    const bool sent = algorithm > digest_id::kNone && !digest.empty();
    store(digest_, sent ? digest : ByteView());
    set_bits(flags_, kHasDigest, sent);
    digest_algorithm_ = algorithm;
    digest_units_ = digest.empty() ? 0 : static_cast<std::uint8_t>(digest.size() - 1);
}

void KivpStructFileRequestExtensionBody::set_file_attribute(std::uint8_t type, ByteView attribute) {
    store(attribute_, attribute);
    attribute_type_ = type;
}

void KivpStructFileRequestExtensionBody::set_path(std::uint8_t type, ByteView path, std::uint8_t switches) {
    store(path_, path);
    path_type_ = type;
    add_flags(switches);
}

void KivpStructFileRequestExtensionBody::set_second_path(ByteView path) {
    assign_second_path(path);
    add_flags(kHasSecondPath);
}

void KivpStructFileRequestExtensionBody::set_optional(std::uint64_t& field, std::uint8_t flag,
                                                      std::optional<std::uint64_t> value) noexcept {
    field = value.value_or(0);
    set_bits(flags_, flag, value.has_value());
}

void KivpStructFileRequestExtensionBody::code(Fields& io) {
    io(kind_, flags_);
    if (io.is_reading() && !has_flags(kHasDigest))
        io(Reserved{2});
    else
        io(digest_algorithm_, digest_units_);
    io(path_type_, attribute_type_);
    const std::size_t attribute_length = io.length_of(attribute_);
    const std::size_t path_length = io.length_of(path_);
    const std::size_t second_path_length = io.length_of(second_path_);

    if (has_file_size())
        io(file_size_);
    if (has_second_value())
        io(second_value_);
    io.bytes(attribute_, attribute_length);
    io.bytes(path_, path_length);
    io.bytes(second_path_, second_path_length);
    if (has_flags(kHasDigest))
        io.bytes(digest_, get_digest_length());
}

std::string KivpStructFileRequestExtensionBody::trace_fields(Direction) const {
    return hex_fields(std::uint16_t{flags_}, digest_algorithm_, digest_units_, attribute_type_, attribute_, path_type_,
                      path_, second_path_, file_size_);
}

}  // namespace _kiv::proto::msg::_struct::body

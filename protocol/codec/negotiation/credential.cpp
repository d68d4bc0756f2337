#include "protocol/codec/negotiation/credential.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructDigitalSignature::code(Fields& io) {
    io.expect(kHeaderSize);
    io(kind_, Reserved{3});
    const std::size_t first_length = io.length_of(first_);
    const std::size_t second_length = io.length_of(second_);
    io.bytes(first_, first_length);
    io.bytes(second_, second_length);
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%02x][%04zx][%04zx]", kind_, first_length, second_length);
}

void KivpStructX509CredentialExtensionBody::set_signature(std::uint8_t kind, ByteView first, ByteView second) {
    KivpStructDigitalSignature signature;
    signature.set_kind(kind);
    signature.set_first(first);
    signature.set_second(second);
    require_room(signature.get_size(), signature_ ? signature_->get_size() : 0);
    signature_ = std::move(signature);
    add_flags(kSigned);
}

void KivpStructX509CredentialExtensionBody::remove_signature() noexcept {
    signature_.reset();
    remove_flags(kSigned);
}

void KivpStructX509CredentialExtensionBody::code(Fields& io) {
    if (io.is_writing() && has_flags(kSigned) != has_signature())
        io.fail();
    io(flags_, Reserved{1});
    io.counted(encoded_, "Unexpected end of stream at receiving encoded data in X.509.");
    if (io.is_reading() && has_flags(kSigned))
        signature_.emplace();
    if (signature_)
        io(*signature_);
}

}  // namespace _kiv::proto::msg::_struct::body

#include "protocol/codec/negotiation/secondary_channel.h"

#include "protocol/codec/utility.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructSecondaryChannelRequestExtensionBody::set_identifier(ByteView identifier) {
    const std::uint8_t size_code = KivpStructUtility::to_exact_size_code(identifier.size());
    store(identifier_, identifier);
    size_code_ = size_code;
}

void KivpStructSecondaryChannelRequestExtensionBody::set_encrypted(ByteView encrypted) {
    assign_encrypted(encrypted);
    add_flags(kHasEncrypted);
}

void KivpStructSecondaryChannelRequestExtensionBody::set_mac(ByteView mac) {
    assign_mac(mac);
    add_flags(kHasMac);
}

void KivpStructSecondaryChannelRequestExtensionBody::code(Fields& io) {
    if (io.is_writing() && has_flags(kHasEncrypted) != has_flags(kHasMac))
        io.fail();
    io(flags_, size_code_, channel_);
    const std::size_t encrypted_length = io.length_of(encrypted_);
    const std::size_t mac_length = io.length_of(mac_);
    io.bytes(identifier_, KivpStructUtility::from_size_code(size_code_));
    if (has_flags(kHasEncrypted))
        io.bytes(encrypted_, encrypted_length);
    if (has_flags(kHasMac))
        io.bytes(mac_, mac_length);
}

void KivpStructSecondaryChannelOption::set_data(ByteView data) {
    assign_data(data);
    add_flags(kHasData);
}

void KivpStructSecondaryChannelOption::code(Fields& io) {
    io(flags_, Reserved{1}, value1_);
    if (has_flags(kHasValue2))
        io(value2_, Reserved{2});
    if (has_flags(kHasData))
        io.counted(data_);
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%02x][%04x][%04x][%04zx]...", flags_, value1_, value2_, data_.size());
}

}  // namespace _kiv::proto::msg::_struct::body

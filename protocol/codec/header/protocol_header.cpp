#include "protocol/codec/header/protocol_header.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::header {
namespace {

using zelt::_rt::throw_internal_error;

constexpr char kSource[] = "_kiv::proto::msg::_struct::header::KivpStructProtocolHeader";

}  // namespace

void KivpStructProtocolHeader::write(IOFilter& filter) const {
    filter.write(std::array<std::uint8_t, get_size()>{get_magic(), version_, 0, flags_});
    zelt_ilog_debug(kSource, "[%02x][%02x][%02x]", get_magic(), version_, flags_);
}

std::size_t KivpStructProtocolHeader::read(IOFilter& filter) {
    std::array<std::uint8_t, get_size()> bytes;
    const std::size_t obtained = filter.read(bytes, filter::ReadPosition::kMessageStart);
    if (obtained == 0)
        return 0;
    if (obtained < bytes.size())
        throw_end_of_stream(kSource, obtained, bytes.size());
    if (bytes[0] != get_magic())
        throw_internal_error<KivpStructException>(
            kSource, "The peer speaks another protocol: a message does not begin with 0x13.");

    version_ = bytes[1];
    flags_ = bytes[3];
    zelt_ilog_debug(kSource, "[%02x][%02x]", version_, flags_);
    return obtained;
}

}  // namespace _kiv::proto::msg::_struct::header

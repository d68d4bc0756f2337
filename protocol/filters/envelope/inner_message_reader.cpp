#include "protocol/filters/envelope/inner_message_reader.h"

#include <algorithm>

namespace _kiv::proto::msg::filter {

using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltRuntimeException;

std::size_t InnerMessageReader::read(zelt::MutableByteView buffer, ReadPosition position) {
    if (unread_.empty() && position == ReadPosition::kMessageStart)
        return 0;
    std::ranges::copy(take(buffer.size()), buffer.begin());
    return buffer.size();
}

std::optional<zelt::ByteView> InnerMessageReader::read_in_place(std::size_t count) {
    return take(count);
}

zelt::ByteView InnerMessageReader::take(std::size_t count) {
    if (count > unread_.size())
        throw ZeltIllegalStateException(source_);
    const zelt::ByteView taken = unread_.first(count);
    unread_ = unread_.subspan(count);
    return taken;
}

void InnerMessageReader::write(zelt::ByteView) {
    throw_internal_error<ZeltRuntimeException>(source_);
}

}  // namespace _kiv::proto::msg::filter

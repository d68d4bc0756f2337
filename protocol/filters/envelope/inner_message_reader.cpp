/*
 * Serves the bytes of an opened envelope from unread_, which the derived filters set.
 */
#include "protocol/filters/envelope/inner_message_reader.h"

#include <algorithm>

namespace _kiv::proto::msg::filter {

using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltRuntimeException;

std::size_t InnerMessageReader::read(zelt::MutableByteView buffer, ReadPosition position) {
    // Zero reports the end only at the start of a message. Inside one, take throws on a shortage,
    // so a buffer never comes back partly filled.
    if (unread_.empty() && position == ReadPosition::kMessageStart)
        return 0;
    std::ranges::copy(take(buffer.size()), buffer.begin());
    return buffer.size();
}

void InnerMessageReader::throw_overrun() const {
    throw ZeltIllegalStateException(source_);
}

void InnerMessageReader::write(zelt::ByteView) {
    throw_internal_error<ZeltRuntimeException>(source_);
}

}  // namespace _kiv::proto::msg::filter

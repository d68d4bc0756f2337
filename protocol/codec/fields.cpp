#include "protocol/codec/fields.h"

#include <cinttypes>

#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::proto::msg::_struct {

using zelt::_rt::format_text;
using zelt::_rt::Origin;

void Fields::fail() const {
    throw KivpStructException(source_);
}

ByteView checked_string(Origin origin, ByteView string) {
    if (string.size() > kMaxStringLength)
        throw KivpStructException(origin,
                                  format_text("A field of %zu bytes is too long for its structure.", string.size()));
    return string;
}

void append_trace_field(std::string& text, std::uint64_t value, std::size_t width) {
    text += format_text("[%0*" PRIx64 "]", static_cast<int>(2 * width), value);
}

}  // namespace _kiv::proto::msg::_struct

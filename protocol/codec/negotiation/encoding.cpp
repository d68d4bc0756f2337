#include "protocol/codec/negotiation/encoding.h"

#include <algorithm>
#include <limits>

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

// UTF-8, UTF-32 and UTF-16 little-endian, one without a name, UTF-32 and UTF-16 big-endian.
constexpr std::uint16_t kSupportedCodePages[] = {65001, 12000, 1200, 1, 12001, 1201};

}  // namespace

bool KivpStructEncoding::is_supported_encoding(std::uint32_t code_page) noexcept {
    return std::ranges::find(kSupportedCodePages, code_page) != std::end(kSupportedCodePages);
}

std::uint16_t KivpStructEncoding::get_encoding_at(std::size_t index) const {
    if (index >= code_pages_.size())
        throw KivpStructException(kSource,
                                  "The given index for finding an encoding is over the number of encodings saved.");
    return code_pages_[index];
}

void KivpStructEncoding::code(Fields& io) {
    const std::size_t count = io.length_of(code_pages_);
    if (io.is_reading()) {
        io.expect(count * sizeof(std::uint16_t));
        code_pages_.clear();
        while (code_pages_.size() < count)
            io(code_pages_.emplace_back());
    } else {
        io.each(code_pages_);
    }
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%04zx]...", count);
}

void KivpStructEncodingResponseExtensionBody::set_name(ByteView name) {
    if (name.size() > std::numeric_limits<std::uint8_t>::max())
        throw KivpStructException(kSource);
    store(name_, name);
}

void KivpStructEncodingResponseExtensionBody::code(Fields& io) {
    const std::size_t length = io.length_of<std::uint8_t>(name_);
    io(Reserved{1});
    io.bytes(name_, length);
}

}  // namespace _kiv::proto::msg::_struct::body

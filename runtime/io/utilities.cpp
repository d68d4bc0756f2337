#include "runtime/io/utilities.h"

#include <array>
#include <cstdio>

#include "runtime/io/file.h"
#include "runtime/io/random_access_file.h"

namespace zelt::io::_util {
namespace {

constexpr char kBytesSource[] = "zelt::io::_util::ZeltByteArrayUtility";
constexpr char kFileSource[] = "zelt::io::ZeltFileUtility";

constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kChunkSize = 8192;

}  // namespace

Bytes ZeltByteArrayUtility::copy_bytes(ByteView bytes) {
    return _rt::translate_bad_alloc(kBytesSource, [&] { return copy_of(bytes); });
}

void ZeltByteArrayUtility::print_hex(std::string_view title, ByteView bytes) {
    std::printf("%s\n", std::string(title).c_str());
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        const std::size_t column = offset % kBytesPerLine + 1;
        if (column == 1)
            std::printf("%04zx  ", offset);
        std::printf("%02x%s", bytes[offset], column == kBytesPerLine ? "\n" : column == kBytesPerLine / 2 ? "  " : " ");
    }
    std::printf("\n");
}

Bytes ZeltFileUtility::read_all(const ZeltFile& file) {
    const auto input = ZeltRandomAccessFile::create(file, "r");
    const auto length = static_cast<std::size_t>(input->length());

    Bytes content;
    std::array<std::uint8_t, kChunkSize> chunk;
    while (content.size() < length) {
        const std::size_t count = input->read({chunk.data(), std::min(chunk.size(), length - content.size())});
        if (count == 0)
            break;
        // Only now is the length to be believed: a directory opens, and may claim to be endless.
        _rt::translate_bad_alloc(kFileSource, [&] { content.reserve(length); });
        append(content, {chunk.data(), count});
    }
    return content;
}

}  // namespace zelt::io::_util

#include "transport/socket/buffer.h"

#include <algorithm>

#include "runtime/core/exception.h"

namespace _kiv::transport {

using zelt::_rt::translate_bad_alloc;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtBuffer";

}  // namespace

KivtBuffer::KivtBuffer(std::size_t capacity)
    : memory_(translate_bad_alloc(kSource, [&] { return std::make_unique_for_overwrite<std::uint8_t[]>(capacity); })),
      capacity_(capacity) {}

std::size_t KivtBuffer::put(zelt::ByteView bytes) {
    const zelt::MutableByteView room = get_writable();
    const std::size_t count = std::min(bytes.size(), room.size());
    std::copy_n(bytes.data(), count, room.data());
    commit(count);
    return count;
}

zelt::MutableByteView KivtBuffer::get_writable() {
    if (read_offset_ == write_offset_)
        reset();
    else if (read_offset_ != 0)
        throw ZeltIllegalStateException(kSource, "The buffer is now reading to flush.");
    return {memory_.get() + write_offset_, memory_.get() + capacity_};
}

std::size_t KivtBuffer::take(zelt::MutableByteView into) noexcept {
    const std::size_t count = std::min(into.size(), write_offset_ - read_offset_);
    std::copy_n(memory_.get() + read_offset_, count, into.data());
    read_offset_ += count;
    return count;
}

void KivtBuffer::consume(std::size_t count) {
    if (count > write_offset_ - read_offset_)
        throw ZeltIllegalArgumentException(kSource, "The cursor will overflow.");
    read_offset_ += count;
}

}  // namespace _kiv::transport

#include "engines/xarn/src/data_buf.h"

#include <algorithm>

namespace xarn {

void DataBuf::write(std::uint64_t offset, zelt::ByteView bytes) {
    while (!bytes.empty()) {
        const std::size_t index = offset / kPageSize - first_page_;
        if (index >= pages_.size())
            pages_.resize(index + 1);
        if (!pages_[index])
            pages_[index] = std::make_unique_for_overwrite<Page>();
        const std::size_t count = std::min(bytes.size(), kPageSize - offset % kPageSize);
        std::copy_n(bytes.data(), count, pages_[index]->data() + offset % kPageSize);
        bytes = bytes.subspan(count);
        offset += count;
    }
}

void DataBuf::read(std::uint64_t offset, zelt::MutableByteView bytes) const noexcept {
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), kPageSize - offset % kPageSize);
        std::copy_n(pages_[offset / kPageSize - first_page_]->data() + offset % kPageSize, count, bytes.data());
        bytes = bytes.subspan(count);
        offset += count;
    }
}

void DataBuf::discard_before(std::uint64_t offset) noexcept {
    for (; first_page_ < offset / kPageSize; ++first_page_) {
        if (!pages_.empty())
            pages_.pop_front();
    }
}

std::size_t SharedRing::size() const noexcept {
    const std::uint64_t read = read_;
    return std::min<std::uint64_t>(written_ - read, kCapacity);
}

zelt::MutableByteView SharedRing::writable() noexcept {
    const std::size_t at = written_ % kCapacity;
    return {&bytes_[at], std::min(kCapacity - size(), kCapacity - at)};
}

zelt::ByteView SharedRing::readable() const noexcept {
    const std::size_t at = read_ % kCapacity;
    return {&bytes_[at], std::min(size(), kCapacity - at)};
}

std::size_t SharedRing::put(zelt::ByteView bytes) noexcept {
    for (std::size_t done = 0;;) {
        const zelt::MutableByteView room = writable();
        const std::size_t count = std::min(room.size(), bytes.size() - done);
        if (count == 0)
            return done;
        std::copy_n(&bytes[done], count, room.data());
        commit(count);
        done += count;
    }
}

std::size_t SharedRing::take(zelt::MutableByteView bytes) noexcept {
    for (std::size_t done = 0;;) {
        const zelt::ByteView waiting = readable();
        const std::size_t count = std::min(waiting.size(), bytes.size() - done);
        if (count == 0)
            return done;
        std::copy_n(waiting.data(), count, &bytes[done]);
        consume(count);
        done += count;
    }
}

}  // namespace xarn

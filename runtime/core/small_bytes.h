#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "runtime/core/bytes.h"

namespace zelt {

/// A byte string that keeps up to `Capacity` bytes in itself and only a longer one on the heap, for fields whose
/// values are nearly always short and are set once for each of many objects. Its bytes lie in one piece, as a
/// `Bytes`'s do; unlike a `Bytes`, it has no spare room, so a string on the heap moves whenever it changes its size.
/// One that has been moved from is empty.
template <std::size_t Capacity>
class SmallBytes {
public:
    /// Written out, so that a new string leaves its room in place unwritten.
    SmallBytes() noexcept {}
    template <std::contiguous_iterator Iterator>
    SmallBytes(Iterator first, Iterator last) {
        const ByteView bytes(first, last);
        std::copy(bytes.begin(), bytes.end(), room_for(bytes.size()));
    }
    SmallBytes(const SmallBytes& other) : SmallBytes(other.begin(), other.end()) {}
    SmallBytes(SmallBytes&& other) noexcept { take(other); }
    SmallBytes& operator=(const SmallBytes& other) { return *this = SmallBytes(other); }
    SmallBytes& operator=(SmallBytes&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SmallBytes() { release(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::uint8_t* data() noexcept { return on_heap() ? heap_ : in_place_; }
    const std::uint8_t* data() const noexcept { return on_heap() ? heap_ : in_place_; }
    std::uint8_t* begin() noexcept { return data(); }
    std::uint8_t* end() noexcept { return data() + size_; }
    const std::uint8_t* begin() const noexcept { return data(); }
    const std::uint8_t* end() const noexcept { return data() + size_; }

    /// As `Bytes::resize`: the bytes kept stay, and those added are zeros.
    void resize(std::size_t size) {
        if (size > Capacity && size != size_) {
            auto bytes = std::make_unique<std::uint8_t[]>(size);
            std::copy_n(data(), std::min(size, size_), bytes.get());
            release();
            heap_ = bytes.release();
        } else if (size <= Capacity && on_heap()) {
            // The room in place is where the pointer was.
            const std::unique_ptr<std::uint8_t[]> bytes(heap_);
            std::copy_n(bytes.get(), size, in_place_);
        } else if (size > size_) {
            std::fill(in_place_ + size_, in_place_ + size, 0);
        }
        size_ = size;
    }
    void clear() noexcept {
        release();
        size_ = 0;
    }

private:
    bool on_heap() const noexcept { return size_ > Capacity; }
    /// Where a string that holds nothing keeps `size` bytes, which are yet to be written.
    std::uint8_t* room_for(std::size_t size) {
        if (size > Capacity)
            heap_ = new std::uint8_t[size];
        size_ = size;
        return data();
    }
    void release() noexcept {
        if (on_heap())
            delete[] heap_;
    }
    /// Leaves `other` empty.
    void take(SmallBytes& other) noexcept {
        size_ = std::exchange(other.size_, 0);
        if (on_heap())
            heap_ = other.heap_;
        else
            std::copy_n(other.in_place_, size_, in_place_);
    }

    // The bytes are in place up to `Capacity`, and on the heap beyond.
    std::size_t size_ = 0;
    union {
        std::uint8_t* heap_;
        std::uint8_t in_place_[Capacity];
    };
};

}  // namespace zelt

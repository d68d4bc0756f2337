#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/core/bytes.h"

namespace _kiv::transport {

/// A fixed area for one direction of a socket. It is filled, then drained completely, and only then filled again.
class KivtBuffer {
public:
    explicit KivtBuffer(std::size_t capacity);

    std::size_t get_capacity() const noexcept { return capacity_; }
    zelt::ByteView get_readable() const noexcept {
        return {memory_.get() + read_offset_, memory_.get() + write_offset_};
    }

    /// Copies as much as fits and returns the count.
    std::size_t put(zelt::ByteView bytes);
    /// The free part, for a system call to fill; `commit` then says how much it wrote.
    zelt::MutableByteView get_writable();
    void commit(std::size_t count) noexcept { write_offset_ += count; }

    /// Moves as much as `into` holds out of the buffer and returns the count.
    std::size_t take(zelt::MutableByteView into) noexcept;
    void consume(std::size_t count);
    void reset() noexcept { read_offset_ = write_offset_ = 0; }

private:
    std::unique_ptr<std::uint8_t[]> memory_;
    std::size_t capacity_;
    std::size_t read_offset_ = 0;
    std::size_t write_offset_ = 0;
};

}  // namespace _kiv::transport

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "runtime/core/bytes.h"

namespace xarn {

/// A moving stretch of a stream, addressed by stream offset. Memory is taken page by page where something is written.
class DataBuf {
public:
    /// The offset must not have been discarded.
    void write(std::uint64_t offset, zelt::ByteView bytes);
    /// The bytes must have been written.
    void read(std::uint64_t offset, zelt::MutableByteView bytes) const noexcept;
    void discard_before(std::uint64_t offset) noexcept;

private:
    static constexpr std::size_t kPageSize = 32'768;
    using Page = std::array<std::uint8_t, kPageSize>;

    std::deque<std::unique_ptr<Page>> pages_;
    std::uint64_t first_page_ = 0;
};

/// Carries bytes from one thread to another through shared memory, without a lock. Whatever the other process does to
/// the positions, the spans stay inside the ring.
class SharedRing {
public:
    static constexpr std::size_t kCapacity = 262'144;

    /// Leaves the bytes untouched, so that a page costs memory only once it is used.
    SharedRing() noexcept {}

    std::size_t size() const noexcept;
    std::uint64_t total_written() const noexcept { return written_; }

    // Each gives as much as lies in one piece.
    zelt::MutableByteView writable() noexcept;
    zelt::ByteView readable() const noexcept;
    void commit(std::size_t count) noexcept { written_ += count; }
    void consume(std::size_t count) noexcept { read_ += count; }

    // Each moves what it can and returns the count.
    std::size_t put(zelt::ByteView bytes) noexcept;
    std::size_t take(zelt::MutableByteView bytes) noexcept;

private:
    std::atomic<std::uint64_t> written_ = 0;
    std::atomic<std::uint64_t> read_ = 0;
    std::array<std::uint8_t, kCapacity> bytes_;
};

}  // namespace xarn

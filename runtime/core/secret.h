#pragma once

#include <string.h>

#include <memory>
#include <string_view>
#include <vector>

#include "runtime/core/bytes.h"

namespace zelt {

/// Zeroes memory as it is given back, so that a container leaves no copy behind when it grows or dies.
template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class Other>
    WipingAllocator(const WipingAllocator<Other>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* memory, std::size_t count) noexcept {
        explicit_bzero(memory, count * sizeof(T));
        std::allocator<T>().deallocate(memory, count);
    }

    bool operator==(const WipingAllocator&) const = default;
};

/// Keys, pads and other bytes that must not outlive their use. `clear()` keeps the memory: use `wipe`.
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

inline SecretBytes secret_copy_of(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

inline void wipe(SecretBytes& secret) noexcept {
    SecretBytes().swap(secret);
}

/// Compares in a time that depends on the lengths alone.
inline bool equal_in_constant_time(ByteView left, ByteView right) noexcept {
    if (left.size() != right.size())
        return false;
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        difference = static_cast<std::uint8_t>(difference | (left[i] ^ right[i]));
    return difference == 0;
}

/// A password, pass phrase or key text. Not a string with a wiping allocator, which would keep short texts inline.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : bytes_(secret_copy_of(bytes_of(text))) {}
    SecretText(const SecretText&) = default;
    SecretText(SecretText&&) noexcept = default;
    SecretText& operator=(SecretText other) noexcept {
        bytes_.swap(other.bytes_);
        return *this;
    }

    /// Not terminated by a NUL.
    std::string_view view() const noexcept { return text_of(bytes_); }
    ByteView bytes() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }

    void append(std::string_view text) { zelt::append(bytes_, bytes_of(text)); }
    void clear() noexcept { wipe(bytes_); }

    bool operator==(const SecretText& other) const noexcept { return equal_in_constant_time(bytes_, other.bytes_); }

private:
    SecretBytes bytes_;
};

}  // namespace zelt

#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runtime/core/bytes.h"

namespace zelt {

/// The one owner of a file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const noexcept { return descriptor_; }
    explicit operator bool() const noexcept { return descriptor_ >= 0; }

    [[nodiscard]] int release() noexcept { return std::exchange(descriptor_, -1); }

    /// Leaves `errno` alone, so that cleaning up does not hide the failure that led to it.
    void reset(int descriptor = -1) noexcept {
        const int error = errno;
        if (const int old = std::exchange(descriptor_, descriptor); old >= 0)
            ::close(old);
        errno = error;
    }

    /// For files that were written: false, with `errno`, when the close reports a failure.
    [[nodiscard]] bool close() noexcept { return descriptor_ < 0 || ::close(release()) == 0; }

private:
    int descriptor_ = -1;
};

/// Repeats a system call for as long as a signal interrupts it.
template <class Call>
auto retry_interrupted(Call call) {
    for (;;) {
        if (const auto result = call(); result != -1 || errno != EINTR)
            return result;
    }
}

/// Writes the bytes until a write fails, and gives how many were written: all of them, or fewer with `errno`. Each
/// write is `write(descriptor, data, size)`, which answers as `::write` does.
template <class Write>
std::size_t write_until_failure(int descriptor, ByteView bytes, Write write) noexcept {
    std::size_t total = 0;
    while (total < bytes.size()) {
        const ByteView rest = bytes.subspan(total);
        const auto written = retry_interrupted([&] { return write(descriptor, rest.data(), rest.size()); });
        if (written < 0)
            break;
        total += static_cast<std::size_t>(written);
    }
    return total;
}

inline std::size_t write_until_failure(int descriptor, ByteView bytes) noexcept {
    return write_until_failure(descriptor, bytes,
                               [](int to, const void* data, std::size_t size) { return ::write(to, data, size); });
}

/// Writes every byte; false, with `errno`, when it cannot.
inline bool write_all(int descriptor, ByteView bytes) noexcept {
    return write_until_failure(descriptor, bytes) == bytes.size();
}

}  // namespace zelt

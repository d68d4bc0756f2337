#pragma once

#include <cstdint>
#include <mutex>

namespace _kiv::driver::remove {

class SessionLink;

/// A bundle size on its way from the session's thread, which proposes it, to the runner that gives it to the adapter.
class BlockSizeNotice {
public:
    /// `source` is the runner's qualified class name.
    explicit BlockSizeNotice(const char* source) noexcept : source_(source) {}

    void notify(std::uint32_t size);
    /// Does nothing unless a new size is waiting.
    void apply(SessionLink& link);

private:
    const char* source_;
    std::mutex mutex_;
    std::uint32_t size_ = 0;
    bool pending_ = false;
};

}  // namespace _kiv::driver::remove

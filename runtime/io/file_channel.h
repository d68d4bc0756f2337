#pragma once

// The handles through which a random-access file is locked. The file owns them and they forward to it; one that has
// been parted from its file throws `ZeltIllegalStateException`.

#include <cstdint>
#include <limits>

namespace zelt::io {
class ZeltRandomAccessFile;
}

namespace zelt::nio::channels {

/// The range is only recorded: a lock always covers the whole file.
struct LockRequest {
    std::int64_t position = 0;
    std::int64_t size = std::numeric_limits<std::int64_t>::max();
    bool shared = false;
};

class ZeltFileLock_;

class ZeltFileChannel_ {
public:
    explicit ZeltFileChannel_(io::ZeltRandomAccessFile* file = nullptr) noexcept : file_(file) {}

    ZeltFileLock_& lock(const LockRequest& request = {}) const;
    /// Null when another holder has the file locked.
    ZeltFileLock_* try_lock(const LockRequest& request = {}) const;
    void close() const;

    void check() const;
    void clear() noexcept { file_ = nullptr; }

private:
    io::ZeltRandomAccessFile* file_;
};

/// A granted lock. The handle is gone once the lock is released or the file closed.
class ZeltFileLock_ {
public:
    ZeltFileLock_(io::ZeltRandomAccessFile& file, const LockRequest& request) noexcept
        : file_(&file), request_(request) {}

    ZeltFileChannel_& channel() const;
    std::int64_t position() const noexcept { return request_.position; }
    std::int64_t size() const noexcept { return request_.size; }
    bool is_shared() const noexcept { return request_.shared; }
    bool is_valid() const noexcept { return file_ != nullptr; }
    bool reserved_test() const noexcept { return false; }

    void release() const;
    void close() const { release(); }

    void check() const;
    void reset() noexcept;

private:
    io::ZeltRandomAccessFile* file_;
    LockRequest request_;
};

enum class LockFailure { kWouldBlock, kClosedChannel, kInterrupted, kNoLockAvailable, kOther };

/// What the `errno` of a refused `flock` means.
LockFailure classify_lock_failure(int error) noexcept;

}  // namespace zelt::nio::channels

#include "runtime/io/file_channel.h"

#include "runtime/io/random_access_file.h"

namespace zelt::nio::channels {
namespace {

constexpr char kChannelSource[] = "zelt::io::ZeltFileChannel";
constexpr char kLockSource[] = "zelt::io::ZeltFileLock";

}  // namespace

ZeltFileLock_& ZeltFileChannel_::lock(const LockRequest& request) const {
    check();
    return file_->lock(request);
}

ZeltFileLock_* ZeltFileChannel_::try_lock(const LockRequest& request) const {
    check();
    return file_->try_lock(request);
}

void ZeltFileChannel_::close() const {
    check();
    file_->close();
}

void ZeltFileChannel_::check() const {
    if (!file_)
        throw _rt::ZeltIllegalStateException(kChannelSource);
}

ZeltFileChannel_& ZeltFileLock_::channel() const {
    check();
    return file_->get_channel();
}

void ZeltFileLock_::release() const {
    check();
    file_->unlock();
}

void ZeltFileLock_::check() const {
    if (!file_)
        throw _rt::ZeltIllegalStateException(kLockSource);
}

void ZeltFileLock_::reset() noexcept {
    file_ = nullptr;
    request_ = {.size = 0};
}

LockFailure classify_lock_failure(int error) noexcept {
    switch (error) {
    case EWOULDBLOCK: return LockFailure::kWouldBlock;
    case EBADF: return LockFailure::kClosedChannel;
    case EINTR: return LockFailure::kInterrupted;
    case ENOLCK:
    case EINVAL: return LockFailure::kNoLockAvailable;
    default: return LockFailure::kOther;
    }
}

}  // namespace zelt::nio::channels

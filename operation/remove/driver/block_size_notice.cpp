#include "operation/remove/driver/block_size_notice.h"

#include <utility>

#include "operation/remove/driver/session_link.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove {

void BlockSizeNotice::notify(std::uint32_t size) {
    const std::lock_guard lock(mutex_);
    if (size == size_) {
        zelt_log_debug(source_, "notify_block_size skipped [same_block_size] (saved=%u, given=%u).", size_, size);
        return;
    }
    if (pending_)
        zelt_log_debug(source_, "notify_block_size already_notified (saved=%u, given=%u).", size_, size);
    size_ = size;
    pending_ = true;
}

void BlockSizeNotice::apply(SessionLink& link) {
    std::unique_lock lock(mutex_);
    if (!std::exchange(pending_, false))
        return;
    const std::uint32_t size = size_;
    lock.unlock();
    link.update_max_size(size);
}

}  // namespace _kiv::driver::remove

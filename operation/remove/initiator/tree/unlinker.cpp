#include "operation/remove/initiator/tree/unlinker.h"

#include <fcntl.h>

#include "operation/remove/initiator/tree/site.h"

namespace _kiv::driver::remove::initiator {
namespace {

constexpr int kParentFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

int Unlinker::enter(const std::shared_ptr<const Directory>& directory) {
    // Emptied parents go one after another, each after the one below it: up through "..", which no link redirects,
    // rather than down from the top, which along a chain would cost as much as the square of its depth. A target can
    // have been named through a link or a dot, so that only a directory that the walk found is in its parent's entry.
    // Elsewhere, a prompt can have held the entry for minutes; by then its directory may be a link to somewhere else.
    const bool going_up = directory_ && directory_->top && directory_->place.parent == directory;
    zelt::Descriptor found = going_up ? zelt::Descriptor(::openat(descriptor_.get(), "..", kParentFlags))
                                      : open_without_links(directory->get_real_path(), O_PATH);
    const int error = found ? 0 : errno;
    directory_.reset();
    descriptor_ = std::move(found);
    if (!descriptor_)
        return is_gone(error) ? ENOENT : error;
    if (identity_of(descriptor_.get()) != directory->identity)
        return ENOENT;

    directory_ = directory;
    return 0;
}

}  // namespace _kiv::driver::remove::initiator

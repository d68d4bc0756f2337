#include "operation/remove/initiator/tree/unlinker.h"

#include <fcntl.h>

#include "operation/remove/initiator/tree/site.h"

namespace _kiv::driver::remove::initiator {

int Unlinker::enter(const std::shared_ptr<const Directory>& directory) {
    directory_.reset();
    descriptor_.reset();

    // A prompt can hold an entry for minutes; by then its directory may be a link to somewhere else, or another one.
    descriptor_ = open_without_links(directory->get_real_path(), O_PATH);
    if (!descriptor_)
        return is_gone(errno) ? ENOENT : errno;
    if (identity_of(descriptor_.get()) != directory->identity)
        return ENOENT;

    directory_ = directory;
    return 0;
}

}  // namespace _kiv::driver::remove::initiator

#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "operation/remove/initiator/tree/directory.h"

namespace _kiv::driver::remove::initiator {

/// The one place where anything is removed. It keeps the last parent open, so that a run of entries in one directory
/// costs one system call each; make a new one after any wait. One thread.
class Unlinker {
public:
    enum class Kind { kNonDirectory, kEmptyDirectory };

    /// 0 or an `errno` value: EACCES for a place that the roots do not grant, EINVAL for "." and "..", and ENOENT when
    /// its parent is no longer the directory that the walk saw, where it saw it: for the parent of the directory that
    /// the last call was in, that means where that one is now. Inline, since every removal goes through it.
    [[nodiscard]] int unlink(const Place& place, Kind kind) {
        if (place.access != AccessStatus::kGranted || !place.parent)
            return EACCES;
        // No call removes a directory by these names, and the one that they are looked up in may be gone by now.
        if (place.name == "." || place.name == "..")
            return EINVAL;
        if (place.parent != directory_) {
            if (const int error = enter(place.parent))
                return error;
        }
        const int flags = kind == Kind::kEmptyDirectory ? AT_REMOVEDIR : 0;
        const auto call = [&] { return ::unlinkat(descriptor_.get(), place.name.c_str(), flags); };
        return zelt::retry_interrupted(call) == 0 ? 0 : errno;
    }

    /// Whether the last call found `directory` where the walk had seen it.
    bool is_in(const Directory* directory) const noexcept { return directory_.get() == directory; }

private:
    int enter(const std::shared_ptr<const Directory>& directory);

    std::shared_ptr<const Directory> directory_;
    zelt::Descriptor descriptor_;
};

}  // namespace _kiv::driver::remove::initiator

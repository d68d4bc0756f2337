#pragma once

// What a walk remembers of where it found an entry. Between finding and removing lie a round trip and perhaps a
// prompt, so no path is trusted to lead to the same place twice, and no descriptor is held for a queued entry.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "operation/driver/files/document_roots.h"
#include "runtime/core/descriptor.h"

namespace _kiv::driver::remove::initiator {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// Nothing, with `errno`, for a descriptor that cannot be looked at.
std::optional<FileIdentity> identity_of(int descriptor) noexcept;

/// Opens the directory at an absolute path of any length, and fails with `errno` if any name on the way is a link.
/// `mode` is `O_RDONLY` or `O_PATH`.
zelt::Descriptor open_without_links(const std::string& real_path, int mode);

/// The two with one slash between them.
std::string join_path(std::string_view directory, std::string_view name);

struct Directory;

/// One name in one directory, and what the document roots say of removing it.
struct Place {
    std::shared_ptr<const Directory> parent;
    std::string name;
    AccessStatus access = AccessStatus::kOutsideRoots;
};

/// A directory as the walk saw it. Its entries share it, and it lives as long as the last of them.
struct Directory {
    std::string real_path;
    FileIdentity identity;
    AccessStatus access = AccessStatus::kOutsideRoots;

    // A target's parent, which is never removed, has none of these.
    Place place;
    std::string path;    ///< Spelled as the target was.
    std::string prefix;  ///< What its entries' relative paths begin with: "./", "./sub/".

    /// Something in it was declined or has failed, so that it is no further news if the directory stays too.
    mutable std::atomic<bool> holds_leftover = false;
};

/// Notes, here and in every directory above, that an entry stays. Any thread.
void mark_leftover(const Directory* directory) noexcept;

}  // namespace _kiv::driver::remove::initiator

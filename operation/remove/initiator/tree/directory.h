#pragma once

// What a walk remembers of where it found an entry. Between finding and removing lie a round trip and perhaps a
// prompt, so no path is trusted to lead to the same place twice, and no descriptor is held for a queued entry.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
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
///
/// Only a walk's top, a target or a target's parent, holds its paths. One that the walk has found below keeps its name
/// in its place and is spelled through the directories above when asked: a chain of directories that each held their
/// whole paths would take room in proportion to the square of its depth, while the walk is down at its end.
struct Directory {
    Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    /// Lets go of the directories above that it alone kept, one after another: a chain of them released by their
    /// destructors in turn would need as deep a stack as the chain.
    ~Directory();

    FileIdentity identity;
    AccessStatus access = AccessStatus::kOutsideRoots;

    // A target's parent, which is never removed, has neither a place nor a path as the target spelled it.
    Place place;
    std::string top_real_path;
    std::string top_path;

    /// The walk's top, for a directory that the walk has found. Kept by `place.parent`.
    const Directory* top = nullptr;
    /// What the names below the top add to its paths: a slash and a name for each level.
    std::size_t names_size = 0;

    std::string get_real_path() const { return spell((top ? *top : *this).top_real_path, ""); }
    /// Spelled as the target was.
    std::string get_path() const { return spell((top ? *top : *this).top_path, ""); }
    /// What its entries' relative paths begin with: "./", "./sub/".
    std::string get_prefix() const { return spell(".", "/"); }
    std::size_t get_prefix_size() const noexcept { return names_size + 2; }

    /// Something in it was declined or has failed, so that it is no further news if the directory stays too.
    mutable std::atomic<bool> holds_leftover = false;

private:
    /// `base`, a slash and a name for each level below the top, and `end`.
    std::string spell(std::string_view base, std::string_view end) const;
};

/// The directory that a walk has found at `place`. What the roots say of it is what they say of its place, which has
/// the same path.
std::shared_ptr<Directory> make_subdirectory(Place place);

/// Notes, here and in every directory above, that an entry stays. Any thread.
void mark_leftover(const Directory* directory) noexcept;

}  // namespace _kiv::driver::remove::initiator

#include "operation/remove/initiator/tree/directory.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include "runtime/core/strings.h"

namespace _kiv::driver::remove::initiator {
namespace {

using zelt::Descriptor;

constexpr int kDirectoryFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
/// The longest path that one call takes.
constexpr std::size_t kLongestPath = PATH_MAX - 1;

/// `path` below `directory`, through no link.
Descriptor open_at(int directory, const std::string& path, int mode) {
    open_how how{};
    how.flags = static_cast<unsigned>(mode | kDirectoryFlags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    return Descriptor(static_cast<int>(::syscall(SYS_openat2, directory, path.c_str(), &how, sizeof how)));
}

Descriptor open_name_by_name(std::string_view real_path, int mode) {
    Descriptor directory(::open("/", (real_path == "/" ? mode : O_PATH) | kDirectoryFlags));
    std::string_view name;
    while (directory && zelt::_rt::zelt_strsep_any(real_path, "/", name)) {
        if (!name.empty()) {
            const int flags = (real_path.empty() ? mode : O_PATH) | kDirectoryFlags;
            directory.reset(::openat(directory.get(), std::string(name).c_str(), flags));
        }
    }
    return directory;
}

/// As many names at a time as one call takes: a chain of thousands of directories is opened in a few calls, where
/// one call for each name would make emptying it take as many calls as the square of its depth.
Descriptor open_piece_by_piece(std::string_view real_path, int mode) {
    Descriptor directory(::open("/", O_PATH | kDirectoryFlags));
    while (directory) {
        while (real_path.starts_with('/'))
            real_path.remove_prefix(1);
        if (real_path.size() <= kLongestPath)
            return open_at(directory.get(), std::string(real_path), mode);
        const std::size_t cut = real_path.rfind('/', kLongestPath);
        if (cut == std::string_view::npos || cut == 0) {
            errno = ENAMETOOLONG;
            return {};
        }
        directory = open_at(directory.get(), std::string(real_path.substr(0, cut)), O_PATH);
        real_path.remove_prefix(cut);
    }
    return directory;
}

}  // namespace

std::optional<FileIdentity> identity_of(int descriptor) noexcept {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

Descriptor open_without_links(const std::string& real_path, int mode) {
    Descriptor directory =
        real_path.size() <= kLongestPath ? open_at(AT_FDCWD, real_path, mode) : open_piece_by_piece(real_path, mode);
    // Older kernels lack the call, and some containers answer EPERM for it.
    if (!directory && (errno == ENOSYS || errno == EPERM))
        return open_name_by_name(real_path, mode);
    return directory;
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    if (!directory.ends_with('/'))
        path += '/';
    path += name;
    return path;
}

Directory::~Directory() {
    // Where a directory that goes inside the loop below leaves its own parent, on this thread.
    thread_local std::shared_ptr<const Directory>* left_behind = nullptr;
    if (left_behind) {
        *left_behind = std::move(place.parent);
        return;
    }
    std::shared_ptr<const Directory> above = std::move(place.parent);
    std::shared_ptr<const Directory> next;
    left_behind = &next;
    // Each directory that goes with its last share hands its parent on to the next turn.
    while (above) {
        above.reset();
        above = std::move(next);
    }
    left_behind = nullptr;
}

std::shared_ptr<Directory> make_subdirectory(Place place) {
    const Directory& parent = *place.parent;
    auto directory = std::make_shared<Directory>();
    directory->access = place.access;
    directory->top = parent.top ? parent.top : &parent;
    directory->names_size = parent.names_size + 1 + place.name.size();
    directory->place = std::move(place);
    return directory;
}

std::string Directory::spell(std::string_view base, std::string_view end) const {
    if (!top)
        return std::string(base).append(end);
    // As `join_path` would have put them together level by level.
    if (base.ends_with('/'))
        base.remove_suffix(1);
    std::string spelled(base.size() + names_size + end.size(), '/');
    std::size_t at = base.size() + names_size;
    end.copy(spelled.data() + at, end.size());
    for (const Directory* level = this; level->top; level = level->place.parent.get()) {
        const std::string& name = level->place.name;
        at -= name.size();
        name.copy(spelled.data() + at, name.size());
        --at;
    }
    base.copy(spelled.data(), base.size());
    return spelled;
}

void mark_leftover(const Directory* directory) noexcept {
    for (; directory; directory = directory->place.parent.get())
        directory->holds_leftover = true;
}

}  // namespace _kiv::driver::remove::initiator

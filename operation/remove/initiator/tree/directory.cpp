#include "operation/remove/initiator/tree/directory.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include "runtime/core/strings.h"

namespace _kiv::driver::remove::initiator {
namespace {

using zelt::Descriptor;

constexpr int kDirectoryFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

}  // namespace

std::optional<FileIdentity> identity_of(int descriptor) noexcept {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

Descriptor open_without_links(const std::string& real_path, int mode) {
    open_how how{};
    how.flags = static_cast<unsigned>(mode | kDirectoryFlags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    Descriptor directory(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, real_path.c_str(), &how, sizeof how)));

    // Older kernels lack the call, and some containers answer EPERM for it.
    if (!directory && (errno == ENOSYS || errno == EPERM || errno == ENAMETOOLONG))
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

void mark_leftover(const Directory* directory) noexcept {
    for (; directory; directory = directory->place.parent.get())
        directory->holds_leftover = true;
}

}  // namespace _kiv::driver::remove::initiator

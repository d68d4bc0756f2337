#pragma once

#include <sys/mount.h>

#include <string>
#include <utility>

namespace test {

/// A file system of 4 KiB mounted on a directory while it lives, for a disk that is full at once. Only root can mount
/// one: `mounted` tells, and `errno` says why not.
class SmallDisk {
public:
    explicit SmallDisk(std::string directory)
        : directory_(std::move(directory)), mounted_(mount("tmpfs", directory_.c_str(), "tmpfs", 0, "size=4k") == 0) {}
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_)
            umount(directory_.c_str());
    }

    bool mounted() const noexcept { return mounted_; }

private:
    std::string directory_;
    bool mounted_;
};

}  // namespace test

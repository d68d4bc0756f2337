#include "operation/remove/initiator/tree/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <tuple>

#include "runtime/core/exception.h"

namespace _kiv::driver::remove::initiator {
namespace {

using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::driver::remove::initiator::Listing";

class DirectoryListing final : public Listing {
public:
    explicit DirectoryListing(zelt::Descriptor directory) : stream_(::fdopendir(directory.get())) {
        if (!stream_)
            throw ZeltStdException(kSource, ErrorCode{});
        std::ignore = directory.release();
    }

    bool has_next() override {
        while (!upcoming_ && !exhausted_) {
            errno = 0;
            const dirent* entry = ::readdir(stream_.get());
            if (!entry && errno != 0)
                throw ZeltStdException(kSource, ErrorCode{});
            exhausted_ = !entry;
            if (entry && !is_dot_name(entry->d_name))
                upcoming_ = entry;
        }
        return upcoming_ != nullptr;
    }

    Entry next() override {
        const dirent& entry = *std::exchange(upcoming_, nullptr);
        return {entry.d_name, is_directory(entry)};
    }

    int get_descriptor() const noexcept override { return ::dirfd(stream_.get()); }

private:
    struct Close {
        void operator()(DIR* stream) const noexcept { ::closedir(stream); }
    };

    static bool is_dot_name(std::string_view name) noexcept { return name == "." || name == ".."; }

    bool is_directory(const dirent& entry) const noexcept {
        if (entry.d_type != DT_UNKNOWN)
            return entry.d_type == DT_DIR;
        // One that cannot be looked at passes for a file; removing it as one then says what is wrong.
        struct stat status;
        return ::fstatat(get_descriptor(), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
    }

    std::unique_ptr<DIR, Close> stream_;
    const dirent* upcoming_ = nullptr;
    bool exhausted_ = false;
};

class SyntheticListing final : public Listing {
public:
    explicit SyntheticListing(std::uint32_t count) : count_(count) {}

    bool has_next() override { return cursor_ < count_; }
    Entry next() override {
        name_ = "file_nodiskio_" + std::to_string(cursor_++);
        return {name_, false};
    }
    int get_descriptor() const noexcept override { return -1; }

private:
    std::uint32_t count_;
    std::uint32_t cursor_ = 0;
    std::string name_;
};

}  // namespace

std::unique_ptr<Listing> list_directory(zelt::Descriptor directory) {
    return std::make_unique<DirectoryListing>(std::move(directory));
}

std::unique_ptr<Listing> list_synthetic_files(std::uint32_t count) {
    return std::make_unique<SyntheticListing>(count);
}

}  // namespace _kiv::driver::remove::initiator

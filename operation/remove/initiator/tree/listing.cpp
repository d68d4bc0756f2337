#include "operation/remove/initiator/tree/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/core/exception.h"

namespace _kiv::driver::remove::initiator {
namespace {

using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::driver::remove::initiator::Listing";

/// Reads the directory's records a block at a time itself. The library's stream would take a lock for every entry,
/// which one thread does not need, and whose locked instruction waits for all that the walk has stored before it.
class DirectoryListing final : public Listing {
public:
    explicit DirectoryListing(zelt::Descriptor directory)
        : directory_(std::move(directory)), records_(std::make_unique<std::byte[]>(kBlockSize)) {
        struct stat status;
        if (::fstat(directory_.get(), &status) != 0)
            throw ZeltStdException(kSource, ErrorCode{});
        if (!S_ISDIR(status.st_mode))
            throw ZeltStdException(kSource, ErrorCode{ENOTDIR});
    }

    bool has_next() override {
        while (!upcoming_) {
            if (next_ == filled_ && !fill())
                return false;
            const auto* entry = reinterpret_cast<const dirent64*>(&records_[next_]);
            next_ += entry->d_reclen;
            if (!is_dot_name(entry->d_name))
                upcoming_ = entry;
        }
        return true;
    }

    Entry next() override {
        const dirent64& entry = *std::exchange(upcoming_, nullptr);
        return {entry.d_name, is_directory(entry)};
    }

    int get_descriptor() const noexcept override { return directory_.get(); }

private:
    static constexpr std::size_t kBlockSize = 32 * 1024;

    /// False at the end of the directory.
    bool fill() {
        if (exhausted_)
            return false;
        const ssize_t read = ::getdents64(directory_.get(), records_.get(), kBlockSize);
        if (read < 0)
            throw ZeltStdException(kSource, ErrorCode{});
        next_ = 0;
        filled_ = static_cast<std::size_t>(read);
        exhausted_ = read == 0;
        return !exhausted_;
    }

    static bool is_dot_name(std::string_view name) noexcept { return name == "." || name == ".."; }

    bool is_directory(const dirent64& entry) const noexcept {
        if (entry.d_type != DT_UNKNOWN)
            return entry.d_type == DT_DIR;
        // One that cannot be looked at passes for a file; removing it as one then says what is wrong.
        struct stat status;
        return ::fstatat(get_descriptor(), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
    }

    zelt::Descriptor directory_;
    std::unique_ptr<std::byte[]> records_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    const dirent64* upcoming_ = nullptr;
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

// The operations of `ZeltFile` that change the file system, and those on attributes.

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <array>

#include <boost/filesystem/operations.hpp>

#include "runtime/core/descriptor.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/log.h"
#include "runtime/io/file.h"
#include "runtime/io/file_errors.h"

namespace zelt::io {
namespace {

namespace fs = boost::filesystem;
using _file::ErrorClass;
using _file::Operation;
using boost::system::error_code;
using Attributes = ZeltFileAttributes;

constexpr char kSource[] = "zelt::io::ZeltFile";

/// True without an error. One that has an exception class throws; any other is logged.
bool succeeded(const _file::Failure& outcome) {
    if (outcome.error == 0)
        return true;
    if (outcome.classify() != ErrorClass::kOther)
        outcome.raise(kSource);
    zelt_log_info(kSource, "%s", outcome.message(ErrorClass::kOther).c_str());
    return false;
}

bool node_created(int result, std::string_view phrase, const std::string& path) {
    return succeeded({Operation::kNodeCreation, phrase, path, result == 0 ? 0 : errno});
}

/// A directory may be neither created nor in error: something is there already.
struct Creation {
    bool created = false;
    int error = 0;
};

Creation create_masked_directory(const std::string& path) {
    constexpr std::array kReported{EPERM,  ENOTDIR, ENOSPC, EROFS,  ENOENT,       EBADF,
                                   ENOMEM, EACCES,  EFAULT, EMLINK, ENAMETOOLONG, ELOOP};
    if (zelt_mkdir(path.c_str(), ACCESSPERMS) == 0)
        return {.created = true};
    return {.error = std::ranges::count(kReported, errno) != 0 ? errno : 0};
}

Creation create_masked_directories(const std::string& path) {
    if (ZeltFile(path).exists())
        return {};
    const Creation attempt = create_masked_directory(path);
    const std::string parent = fs::path(path).parent_path().string();
    if (attempt.created || parent.empty())
        return attempt;
    // Another process may have made the parent meanwhile.
    if (const Creation above = create_masked_directories(parent); !above.created && !ZeltFile(parent).exists())
        return above;
    return create_masked_directory(path);
}

bool directory_stands(const ZeltFile& directory, Creation creation, std::string_view phrase) {
    return succeeded({Operation::kChange, phrase, directory.get_path(), creation.error}) &&
           (creation.created || directory.is_directory());
}

/// 0 once nothing is at the path, else the error. `fs::remove` takes the ENOTDIR of `rmdir("link/")` for a missing
/// entry, and so reports success with the link and its directory still there.
int remove_entry(const char* path) noexcept {
    struct stat status {};
    if (::lstat(path, &status) != 0)
        return _file::is_missing(errno) ? 0 : errno;
    const int result = S_ISDIR(status.st_mode) ? ::rmdir(path) : ::unlink(path);
    return result == 0 || errno == ENOENT ? 0 : errno;
}

bool skip_socket_file(const char* reason) {
    zelt_log_debug(kSource, "mksock skipped [%s].", reason);
    return false;
}

void apply(const std::string& path, Attributes::Values values,
           Attributes::FailurePolicy policy = Attributes::FailurePolicy::kThrowAtOnce) {
    struct stat status {};
    values.link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    Attributes attributes = Attributes::create_from_values(values);
    attributes.set_failure_policy(policy);
    attributes.save_as_stat(path);
}

}  // namespace

bool ZeltFile::mkdir() const {
    constexpr std::string_view kPhrase = "making a directory";
    if (zelt_has_dir_mask())
        return directory_stands(*this, create_masked_directory(path_), kPhrase);
    error_code error;
    const bool created = fs::create_directory(path_, error);
    return directory_stands(*this, {created, error.value()}, kPhrase);
}

bool ZeltFile::mkdirs() const {
    constexpr std::string_view kPhrase = "making a directories";
    if (zelt_has_dir_mask())
        return directory_stands(*this, create_masked_directories(path_), kPhrase);
    error_code error;
    const bool created = fs::create_directories(path_, error);
    return directory_stands(*this, {created, error.value()}, kPhrase);
}

bool ZeltFile::make_hard_link(const std::string& existing) const {
    return node_created(::link(existing.c_str(), path_.c_str()), "making a hard link", path_);
}

bool ZeltFile::make_symbolic_link(const std::string& target) const {
    return node_created(::symlink(target.c_str(), path_.c_str()), "making a symbolic link", path_);
}

bool ZeltFile::make_device_node(mode_t mode, std::uint64_t device) const {
    if (!S_ISCHR(mode) && !S_ISBLK(mode))
        throw _rt::ZeltIllegalArgumentException(kSource, "The given mode is not for device files.");
    return node_created(::mknod(path_.c_str(), mode, device), "making a device file", path_);
}

bool ZeltFile::make_special_file(mode_t mode) const {
    if (S_ISFIFO(mode))
        return make_fifo(mode);
    if (S_ISSOCK(mode))
        return make_socket_file(path_, mode);
    throw _rt::ZeltIllegalArgumentException(kSource, "The given mode is not for special files.");
}

bool ZeltFile::make_fifo(mode_t mode) const {
    return node_created(::mkfifo(path_.c_str(), mode), "making a FIFO", path_);
}

bool ZeltFile::make_socket_file(const std::string& path, mode_t mode) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return skip_socket_file("pathname_too_long");
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());

    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket)
        return skip_socket_file("create_failed");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return skip_socket_file("unlink_failed");
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return skip_socket_file("binding_failed");
    if (::chmod(path.c_str(), mode) != 0)
        return skip_socket_file("change_mode_failed");
    return true;
}

bool ZeltFile::rename_to(const ZeltFile& destination) const {
    error_code error;
    fs::rename(path_, destination.path_, error);
    return succeeded({Operation::kChange, "renaming a file", path_, error.value()});
}

bool ZeltFile::remove() const {
    return succeeded({Operation::kChange, "deleting a file", path_, remove_entry(path_.c_str())});
}

void ZeltFile::read_attributes(Attributes& attributes, Links links, Attributes::Flags options) const {
    if (links == Links::kNoFollow && is_symbolic_link())
        attributes.capture_lstat(path_, options);
    else
        attributes.capture_stat(path_, options);
}

Attributes ZeltFile::get_attributes() const {
    return is_symbolic_link() ? Attributes::create_by_lstat(path_) : Attributes::create_by_stat(path_);
}

void ZeltFile::set_owner(uid_t uid, gid_t gid) const {
    apply(path_, {.flags = Attributes::kUid | Attributes::kGid, .uid = uid, .gid = gid});
}

void ZeltFile::set_mode(mode_t mode) const {
    apply(path_, {.flags = Attributes::kMode, .mode = mode});
}

void ZeltFile::set_times(std::optional<std::timespec> access, std::optional<std::timespec> modification) const {
    if (!access || !modification)
        return apply(path_, {});
    apply(path_,
          {.flags = Attributes::kAtime | Attributes::kMtime, .atime = access->tv_sec, .mtime = modification->tv_sec});
}

void ZeltFile::touch() const {
    apply(path_, {.flags = Attributes::kMtime, .mtime = std::time(nullptr)}, Attributes::FailurePolicy::kLog);
}

void ZeltFile::apply_attribute_record(Attributes::Type default_type, ByteView record) const {
    Attributes(default_type, record).save_as_stat(path_);
}

}  // namespace zelt::io

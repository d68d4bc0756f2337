// Applying `ZeltFileAttributes` to a path.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"
#include "runtime/io/exception.h"
#include "runtime/io/file_attributes.h"

namespace zelt::io {
namespace {

using _kiv::driver::remove::interaction::printable;

constexpr char kSource[] = "zelt::io::ZeltFileAttributes";

constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kExecuteBits = S_IXUSR | S_IXGRP | S_IXOTH;

/// The system calls for what a path leads to, or for the path itself, by the names that messages give them.
struct Calls {
    int at_flags;
    const char* stat;
    const char* chown;
    const char* utime;
};
constexpr Calls kFollowing{0, "stat", "chown", "utime"};
constexpr Calls kNotFollowing{AT_SYMLINK_NOFOLLOW, "lstat", "lchown", "lutimes"};

struct FailedCall {
    const char* name;
    int error;

    std::string describe() const {
        switch (error) {
        case EACCES: return std::string("A security error was occurred in calling ") + name;
        case ENOENT: return std::string("A file was not found in calling ") + name;
        case EPERM:
        case EROFS: return std::string("An operation permission error was occurred in in calling ") + name;
        default: return std::string("An IO error was occurred in calling ") + name;
        }
    }

    [[noreturn]] void raise() const {
        const std::string message = describe() + ".";
        switch (error) {
        case EACCES: throw _rt::ZeltSecurityException(kSource, message);
        case ENOENT: throw ZeltFileNotFoundException(kSource, message);
        case EPERM:
        case EROFS: throw _rt::ZeltUnpermittedOperationException(kSource, message);
        default: throw ZeltIOException(kSource, message);
        }
    }
};

/// `base` made executable for whoever may read it, or for nobody, after `model`. Nothing when they agree already.
std::optional<mode_t> adjust_execute(mode_t base, mode_t model) noexcept {
    const bool wanted = (model & kExecuteBits) != 0;
    if (wanted == ((base & kExecuteBits) != 0))
        return std::nullopt;
    return wanted ? base | (base & kReadBits) >> 2 : base & ~kExecuteBits;
}

uid_t save_as_stat_posix_resolve_uid_by_name(const std::string& name, uid_t fallback) {
    if (const auto ids = zelt_get_uid_gid_by_name(name)) {
        zelt_log_debug(kSource, "save_as_stat_posix_resolve_uid_by_name done (uid=%d, owner=%s).", ids->uid,
                       printable(name).c_str());
        return ids->uid;
    }
    zelt_log_debug(kSource,
                   "save_as_stat_posix_resolve_uid_by_name skipped [uid_cannot_resolved_from_owner_name] (owner=%s).",
                   printable(name).c_str());
    return fallback;
}

gid_t save_as_stat_posix_resolve_gid_by_name(const std::string& name, gid_t fallback) {
    if (const auto gid = zelt_get_gid_by_group_name(name)) {
        zelt_log_debug(kSource, "save_as_stat_posix_resolve_gid_by_name done (gid=%d, group=%s).", *gid,
                       printable(name).c_str());
        return *gid;
    }
    zelt_log_debug(kSource, "save_as_stat_posix_resolve_gid_by_name [gid_cannot_resolved_from_group_name] (group=%s).",
                   printable(name).c_str());
    return fallback;
}

}  // namespace

/// The steps of one application to one path. What the attributes leave open comes from the status before the first.
class ZeltFileAttributes::Application {
public:
    Application(const ZeltFileAttributes& attributes, const std::string& path, const Calls& calls)
        : attributes_(attributes), fields_(attributes.fields_), path_(path.c_str()), calls_(calls) {
        if (::fstatat(AT_FDCWD, path_, &status_, calls_.at_flags) != 0)
            status_error_ = errno;
    }

    /// True when `chmod` was called.
    bool change_mode() {
        const std::optional<mode_t> mode = new_mode();
        if (mode && check("chmod", ::chmod(path_, *mode)))
            zelt_log_debug(kSource, "save_as_stat_posix_chmod done %08o(%d, %d%d%d, %d), %s", *mode, has(kMode),
                           has(kAddRead), has(kAddWrite), has(kAddExecute), has(kAdjustExecute),
                           printable(path_).c_str());
        return mode.has_value();
    }

    void change_owner() {
        if (!can_fill_pair(kUid, kGid))
            return;
        uid_t uid = has(kUid) ? fields_.uid : status_.st_uid;
        gid_t gid = has(kGid) ? fields_.gid : status_.st_gid;
        if (has(kUid | kOwnerName))
            uid = save_as_stat_posix_resolve_uid_by_name(attributes_.get_owner_name(), uid);
        if (has(kGid | kGroupName))
            gid = save_as_stat_posix_resolve_gid_by_name(attributes_.get_group_name(), gid);
        if (check(calls_.chown, ::fchownat(AT_FDCWD, path_, uid, gid, calls_.at_flags)))
            zelt_log_debug(kSource, "save_as_stat_posix_%s done uid=%u(%d), gid=%u(%d), %s", calls_.chown, uid,
                           has(kUid), gid, has(kGid), printable(path_).c_str());
    }

    void change_times() {
        if (!can_fill_pair(kMtime, kAtime))
            return;
        const long long mtime = has(kMtime) ? fields_.mtime : status_.st_mtime;
        const long long atime = has(kAtime) ? fields_.atime : status_.st_atime;
        const std::timespec times[] = {{atime, 0}, {mtime, 0}};
        if (check(calls_.utime, ::utimensat(AT_FDCWD, path_, times, calls_.at_flags)))
            zelt_log_debug(kSource, "save_as_stat_posix_%s done mtime=%lld(%d), atime=%lld(%d), %s", calls_.utime,
                           mtime, has(kMtime), atime, has(kAtime), printable(path_).c_str());
    }

    void finish() const {
        if (first_failure_)
            first_failure_->raise();
    }

private:
    bool has(Flags bits) const noexcept { return attributes_.has_flags(bits); }

    std::optional<mode_t> new_mode() {
        if (has(kMode))
            return fields_.mode;
        const mode_t added =
            (has(kAddRead) ? kReadBits : 0) | (has(kAddWrite) ? kWriteBits : 0) | (has(kAddExecute) ? kExecuteBits : 0);
        if (added != 0)
            return need_status() ? std::optional(status_.st_mode | (fields_.mode & added)) : std::nullopt;
        if (has(kAdjustExecute) && (attributes_.base_mode_ || need_status()))
            return adjust_execute(attributes_.base_mode_.value_or(status_.st_mode), fields_.mode);
        return std::nullopt;
    }

    /// Whether there is anything to do for two values that one call sets together.
    bool can_fill_pair(Flags first, Flags second) {
        return has(first | second) || ((has(first) || has(second)) && need_status());
    }

    bool need_status() {
        if (status_error_ != 0)
            report({calls_.stat, status_error_});
        return status_error_ == 0;
    }

    bool check(const char* call, int result) {
        if (result != 0)
            report({call, errno});
        return result == 0;
    }

    void report(const FailedCall& failure) {
        if (attributes_.policy_ == FailurePolicy::kThrowAtOnce)
            failure.raise();
        if (attributes_.policy_ != FailurePolicy::kThrowAtEnd)
            zelt_log_info(kSource, "%s (%s).", failure.describe().c_str(), printable(path_).c_str());
        else if (!first_failure_)
            first_failure_ = failure;
    }

    const ZeltFileAttributes& attributes_;
    const Fields& fields_;
    const char* path_;
    const Calls& calls_;
    struct stat status_ {};
    int status_error_ = 0;
    std::optional<FailedCall> first_failure_;
};

bool ZeltFileAttributes::save_as_stat(const std::string& path) const {
    if (path.empty())
        throw _rt::ZeltIllegalStateException(kSource, "The path length is empty where to read attributes of a file.");
    switch (fields_.type) {
    case Type::kStat:
    case Type::kAny: return save_as_stat_posix(path);
    case Type::kLstat: save_as_stat_posix_link(path); return false;
    case Type::kReserved: throw _rt::ZeltException(kSource);
    case Type::kNone: break;
    }
    throw _rt::ZeltIllegalStateException(kSource, "A type of file attributes is unknown.");
}

bool ZeltFileAttributes::save_as_stat_posix(const std::string& path) const {
    Application application(*this, path, kFollowing);
    const bool mode_changed = application.change_mode();
    application.change_owner();
    application.change_times();
    application.finish();
    return mode_changed;
}

void ZeltFileAttributes::save_as_stat_posix_link(const std::string& path) const {
    Application application(*this, path, kNotFollowing);
    application.change_owner();
    application.change_times();
    application.finish();
}

}  // namespace zelt::io

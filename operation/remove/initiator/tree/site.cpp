#include "operation/remove/initiator/tree/site.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "protocol/session/paths/path_rules.h"
#include "runtime/core/printable.h"

namespace _kiv::driver::remove::initiator {
namespace {

using Kind = Site::Kind;

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriTarget";

struct SplitPath {
    std::string parent;
    std::string name;
    bool trailing_slash = false;

    bool ends_in_dots() const noexcept { return name == "." || name == ".."; }
};

SplitPath split(const std::string& path) {
    const std::size_t last = path.find_last_not_of('/');
    if (last == std::string::npos)
        return {"/", ".", true};
    const std::size_t first = path.rfind('/', last) + 1;
    return {path.substr(0, first), path.substr(first, last + 1 - first), last + 1 < path.size()};
}

bool is_link(const std::string& path) noexcept {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

Kind missing_or_throw(const std::string& path, int error) {
    if (!is_gone(error) && error != ENAMETOOLONG)
        throw_file_error(kSource, path, error);
    return Kind::kMissing;
}

/// Resolves the path as the kernel does, as far as it can be resolved. Where that stops inside a root, the reason tells
/// nothing of what lies outside: a name that a directory there does not hold or may not be searched for, or a file
/// there that the path goes on below. Whatever else stops it, such as a link that leads nowhere, may lead out.
Kind classify_stop_in_roots(const std::string& path, const KivdDocumentRoots& roots) {
    std::string resolved = "/";
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = std::string_view(path).substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        const std::string next = join_path(resolved, name);
        if (auto real = real_path_of(next)) {
            resolved = std::move(*real);
            continue;
        }
        if (roots.check_real_path(resolved, AccessType::kDelete) == AccessStatus::kOutsideRoots)
            return Kind::kOutside;
        struct stat status;
        if (::lstat(next.c_str(), &status) == 0)
            return Kind::kOutside;
        const int error = errno;
        return error == ENAMETOOLONG ? Kind::kOutside : missing_or_throw(path, error);
    }
    return Kind::kOutside;
}

Kind classify_unresolved(const std::string& path, const KivdDocumentRoots& roots) {
    if (!roots.empty())
        return classify_stop_in_roots(path, roots);
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? Kind::kMissing : missing_or_throw(path, errno);
}

Kind classify(mode_t mode, bool must_be_directory) noexcept {
    if (S_ISDIR(mode))
        return Kind::kDirectory;
    if (must_be_directory)
        return Kind::kMissing;
    return S_ISREG(mode) ? Kind::kFile : S_ISLNK(mode) ? Kind::kLink : Kind::kMissing;
}

/// Gives the site its parent; false, with `errno`, when that cannot be opened.
bool open_parent(Site& site, std::string real_path, const KivdDocumentRoots& roots) {
    site.parent = open_without_links(real_path, O_PATH);
    const auto identity = site.parent ? identity_of(site.parent.get()) : std::nullopt;
    if (!identity)
        return false;

    auto parent = std::make_shared<Directory>();
    parent->access = roots.check_real_path(real_path, AccessType::kDelete);
    parent->top_real_path = std::move(real_path);
    parent->identity = *identity;
    site.place.parent = std::move(parent);
    return true;
}

}  // namespace

Site locate(const std::string& path, const KivdDocumentRoots& roots) {
    const SplitPath parts = split(path);
    Site site;
    site.place.name = parts.name;
    const auto concluded = [&](Kind kind) {
        site.kind = kind;
        return std::move(site);
    };

    // The system calls would stop reading at the NUL, and act on another path.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos)
        return concluded(Kind::kMissing);

    auto real_parent = real_path_of(parts.parent);
    if (!real_parent)
        return concluded(classify_unresolved(path, roots));

    const std::string entry_path = join_path(*real_parent, parts.name);
    const bool leads_elsewhere = parts.ends_in_dots() || (parts.trailing_slash && is_link(entry_path));
    const auto real_path = leads_elsewhere ? real_path_of(path) : entry_path;
    if (!real_path)
        return concluded(classify_unresolved(path, roots));

    const AccessStatus access = roots.check_real_path(*real_path, AccessType::kDelete);
    if (!is_within_reach(*real_path, access, roots))
        return concluded(Kind::kOutside);

    site.real_path = *real_path;
    site.place.access = parts.ends_in_dots() ? access : roots.check_real_path(entry_path, AccessType::kDelete);
    if (!open_parent(site, std::move(*real_parent), roots))
        return concluded(missing_or_throw(path, errno));
    if (leads_elsewhere)
        return concluded(Kind::kDirectory);

    struct stat status;
    if (::fstatat(site.parent.get(), parts.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return concluded(missing_or_throw(path, errno));
    return concluded(classify(status.st_mode, parts.trailing_slash));
}

bool is_within_reach(std::string_view real_path, AccessStatus access, const KivdDocumentRoots& roots) {
    return access != AccessStatus::kOutsideRoots || roots.leads_to_root(real_path);
}

bool is_gone(int error) noexcept {
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

void throw_file_error(zelt::_rt::Origin origin, const std::string& path, int error) {
    const std::string shown = interaction::printable(path);
    if (error == EACCES || error == EPERM)
        throw zelt::_rt::ZeltSecurityException(origin, shown + ": " + zelt::_rt::zelt_strerror_text(error));
    throw zelt::_rt::ZeltStdException(origin, shown, zelt::_rt::ErrorCode{error});
}

}  // namespace _kiv::driver::remove::initiator

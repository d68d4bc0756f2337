#include "operation/driver/files/document_roots.h"

#include <algorithm>

#include "protocol/session/paths/driver_exception.h"
#include "protocol/session/paths/path_rules.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::driver {
namespace {

using _rt::KivFile;
using remove::interaction::printable;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::driver::KivdDocumentRoot";

const std::string& require_absolute(const std::string& path) {
    if (!path.starts_with('/'))
        throw ZeltIllegalArgumentException(kSource);
    return path;
}

std::optional<std::string> resolve(const KivFile& file, PathForm form) {
    // Both would be taken for another file: the working directory, or what comes before the NUL.
    const std::string& path = file.get_path();
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    switch (form) {
    case PathForm::kNormalized: return fold_absolute_path(file.get_absolute_path());
    case PathForm::kCanonical: return real_path_of(path);
    case PathForm::kEntry: return real_entry_path_of(path);
    }
    return std::nullopt;
}

/// Nothing for a path that cannot be resolved.
std::optional<std::string> path_of(const KivFile& file, PathForm form) {
    try {
        std::optional<std::string> path = resolve(file, form);
        if (path)
            zelt_log_debug(kSource, "included_in %s %s", form == PathForm::kNormalized ? "normalized" : "canonical",
                           printable(*path).c_str());
        return path;
    } catch (const zelt::_rt::ZeltException& failure) {
        throw KivdException(kSource, failure);
    }
}

}  // namespace

KivdDocumentRoot::KivdDocumentRoot(std::string name, const std::string& path, AccessRights rights)
    : KivdFile(require_absolute(path)),
      name_(std::move(name)),
      rights_(rights),
      root_path_(fold_absolute_path(path)),
      real_path_(real_path_of(path)) {
    zelt_log_debug(kSource, "setup name=%s, path=%s", name_.c_str(), root_path_.c_str());
}

bool KivdDocumentRoot::get_right(AccessType access) const {
    switch (access) {
    case AccessType::kRead: return rights_.read;
    case AccessType::kWrite: return rights_.write;
    case AccessType::kOverwrite: return rights_.overwrite;
    case AccessType::kDelete: return rights_.remove;
    case AccessType::kNone: break;
    }
    throw ZeltIllegalArgumentException(kSource);
}

bool KivdDocumentRoot::includes_path(std::string_view path, PathForm form) const {
    if (form == PathForm::kNormalized)
        return include_path_under_dir_tree(path, root_path_);
    return real_path_ && include_path_under_dir_tree(path, *real_path_);
}

bool KivdDocumentRoot::included_in(const KivFile& file, PathForm form) const {
    const auto path = path_of(file, form);
    return path && includes_path(*path, form);
}

AccessStatus KivdDocumentRoot::check_access(const KivFile& file, AccessType access, PathForm form) const {
    if (!included_in(file, form))
        return AccessStatus::kOutsideRoots;
    return get_right(access) ? AccessStatus::kGranted : AccessStatus::kDenied;
}

std::string KivdDocumentRoot::to_string() const {
    return zelt::_rt::format_text("name=%s, path=%s, permission[r=%d, w=%d, o=%d, d=%d]", name_.c_str(),
                                  get_path().c_str(), rights_.read, rights_.write, rights_.overwrite, rights_.remove);
}

KivdDocumentRoots::KivdDocumentRoots(const std::vector<proto::DocumentRootSetting>& settings) {
    for (const proto::DocumentRootSetting& setting : settings)
        roots_.emplace_back(setting.name, setting.path, setting.rights);
}

AccessStatus KivdDocumentRoots::check_access(const KivFile& file, AccessType access, PathForm form) const {
    if (empty())
        return AccessStatus::kGranted;
    const auto path = path_of(file, form);
    return path ? check_path(*path, access, form) : AccessStatus::kOutsideRoots;
}

AccessStatus KivdDocumentRoots::check_real_path(std::string_view real_path, AccessType access) const {
    return empty() ? AccessStatus::kGranted : check_path(real_path, access, PathForm::kEntry);
}

AccessStatus KivdDocumentRoots::check_path(std::string_view path, AccessType access, PathForm form) const {
    AccessStatus status = AccessStatus::kOutsideRoots;
    for (const KivdDocumentRoot& root : roots_) {
        if (!root.includes_path(path, form))
            continue;
        if (root.get_right(access))
            return AccessStatus::kGranted;
        status = AccessStatus::kDenied;
    }
    return status;
}

bool KivdDocumentRoots::leads_to_root(std::string_view real_path) const {
    return std::ranges::any_of(roots_, [&](const KivdDocumentRoot& root) {
        const auto& below = root.get_real_path();
        return below && *below != real_path && include_path_under_dir_tree(*below, real_path);
    });
}

const KivdDocumentRoot* KivdDocumentRoots::root_of(const KivFile& file, PathForm form) const {
    const auto path = path_of(file, form);
    if (!path)
        return nullptr;
    const auto found = std::ranges::find_if(roots_, [&](const auto& root) { return root.includes_path(*path, form); });
    return found == roots_.end() ? nullptr : &*found;
}

AccessStatus KivdDocumentRoots::check_same_root(const KivFile& first, const KivFile& second, PathForm form) const {
    if (empty())
        return AccessStatus::kGranted;
    const KivdDocumentRoot* first_root = root_of(first, form);
    const KivdDocumentRoot* second_root = root_of(second, form);
    if (!first_root || !second_root)
        return AccessStatus::kOutsideRoots;
    return first_root->has_same_rights(*second_root) ? AccessStatus::kGranted : AccessStatus::kDenied;
}

}  // namespace _kiv::driver

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operation/driver/files/driver_file.h"
#include "product/services/ipc/shared_data.h"
#include "protocol/session/paths/access.h"
#include "protocol/session/properties/settings.h"

namespace _kiv::driver {

using AccessRights = proto::DocumentRootSetting::Rights;

/// What the document roots say of an access.
enum class AccessStatus : std::uint8_t {
    kGranted,
    kOutsideRoots,
    kDenied,  ///< In a root that lacks the right; for two files, in roots whose rights differ.
};

/// How a file's path is read before it is compared with the roots.
enum class PathForm : std::uint8_t {
    kNormalized,  ///< By its text alone, with ".." folded. A link leads out of a root unnoticed.
    kCanonical,   ///< Where opening the file leads: every link is resolved, the last name's too.
    kEntry,       ///< What removing or renaming acts on: the real path of its directory, and its own name.
};

/// A named directory of the serving side, and what may be done at and below it. Its real path is taken when it is
/// made, so that a link put in its place later does not move it.
class KivdDocumentRoot final : public KivdFile, public ipc::RefusesTransfer<"_kiv::driver::KivdDocumentRoot"> {
public:
    /// Throws `ZeltIllegalArgumentException` for a relative path.
    KivdDocumentRoot(std::string name, const std::string& path, AccessRights rights = {});

    std::unique_ptr<KivFile> clone() const override { return std::make_unique<KivdDocumentRoot>(*this); }

    const std::string& get_root_name() const noexcept { return name_; }
    const std::string& get_root_path() const noexcept { return root_path_; }
    /// Nothing for a root that could not be resolved; no resolved path lies in such a root.
    const std::optional<std::string>& get_real_path() const noexcept { return real_path_; }

    void set_rights(AccessRights rights) noexcept { rights_ = rights; }
    void clear_rights() noexcept { rights_ = {}; }
    /// Throws `ZeltIllegalArgumentException` for `kNone`.
    bool get_right(AccessType access) const;
    bool has_same_rights(const KivdDocumentRoot& other) const noexcept { return rights_ == other.rights_; }

    bool included_in(const KivFile& file, PathForm form) const;
    AccessStatus check_access(const KivFile& file, AccessType access, PathForm form) const;
    /// For a path that is in the given form already.
    bool includes_path(std::string_view path, PathForm form) const;

    std::string to_string() const;

private:
    std::string name_;
    AccessRights rights_;
    std::string root_path_;
    std::optional<std::string> real_path_;
};

/// What the serving side may touch. Without any root everything is allowed; otherwise one granting root is enough.
/// A path that cannot be resolved is outside. Filled before the session runs, then read from any thread.
class KivdDocumentRoots final : public ipc::RefusesTransfer<"_kiv::driver::KivdDocumentRoots"> {
public:
    KivdDocumentRoots() = default;
    explicit KivdDocumentRoots(const std::vector<proto::DocumentRootSetting>& settings);

    void add(KivdDocumentRoot root) { roots_.push_back(std::move(root)); }
    void clear() noexcept { roots_.clear(); }
    bool empty() const noexcept { return roots_.empty(); }
    std::size_t size() const noexcept { return roots_.size(); }
    auto begin() const noexcept { return roots_.begin(); }
    auto end() const noexcept { return roots_.end(); }

    AccessStatus check_access(const _rt::KivFile& file, AccessType access, PathForm form) const;
    /// Granted when the first roots that hold the two files have the same rights.
    AccessStatus check_same_root(const _rt::KivFile& first, const _rt::KivFile& second, PathForm form) const;

    // For a walk that keeps the real path of its directory; these make no system call. What is granted for a
    // directory is granted for all its entries.
    AccessStatus check_real_path(std::string_view real_path, AccessType access) const;
    /// Whether a root lies strictly below this path.
    bool leads_to_root(std::string_view real_path) const;

private:
    AccessStatus check_path(std::string_view path, AccessType access, PathForm form) const;
    const KivdDocumentRoot* root_of(const _rt::KivFile& file, PathForm form) const;

    std::vector<KivdDocumentRoot> roots_;
};

}  // namespace _kiv::driver

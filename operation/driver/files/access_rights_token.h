#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/std/users.h"
#include "runtime/core/user_security_context.h"

namespace _kiv::driver {

/// The identity under which the serving side accesses files. Making one throws `ZeltStdException` on a system that has
/// no user "nobody".
class KivdAccessRightsToken {
public:
    /// More than `kMaxSupplementaryGroups` groups count as none. With `look_up_groups`, the group database is asked
    /// for those of `user_name` when the identity is applied.
    KivdAccessRightsToken(uid_t uid, gid_t gid, std::span<const gid_t> groups = {}, bool look_up_groups = false,
                          std::string user_name = {});
    /// It has no security context.
    static KivdAccessRightsToken for_nobody() { return {}; }

    static std::optional<zelt::_std::UserIds> lookup_user(const std::string& user_name);

    uid_t get_uid() const noexcept { return ids_.uid; }
    gid_t get_gid() const noexcept { return ids_.gid; }
    std::size_t get_group_count() const noexcept { return groups_.size(); }
    /// Throws `ZeltIllegalArgumentException` beyond the count.
    gid_t get_group_at(std::size_t index) const;
    bool looks_up_groups() const noexcept { return look_up_groups_; }
    const std::string& get_user_name() const noexcept { return user_name_; }
    const zelt::_rt::ZeltUserSecurityContext& get_security_context() const;

private:
    KivdAccessRightsToken();

    zelt::_std::UserIds ids_;
    std::vector<gid_t> groups_;
    bool look_up_groups_ = false;
    std::string user_name_;
    std::shared_ptr<const zelt::_rt::ZeltUserSecurityContext> context_;
};

}  // namespace _kiv::driver

#include "product/services/accounts/login_policy.h"

#include <algorithm>

#include "product/services/exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"
#include "runtime/core/strings.h"
#include "runtime/core/user_security_context.h"

namespace _kiv::_rt {
namespace {

using auth::KivsaAuthException;
using util::KivuUnixUserGroupNamePatternList;
using zelt::_rt::format_text;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::_rt::KivSystem";

/// An id without a name is passed over. A database that cannot be asked is an error: the name might be a denied one.
void add_group_name(std::vector<std::string>& names, gid_t gid) {
    const auto name = zelt_get_group_name_by_gid_2(gid);
    if (name.failed)
        throw KivsaAuthException(kSource, format_text("The name of a group could not be looked up (gid=%u).", gid));
    if (!name)
        return;
    zelt_log_debug(kSource, "groupname %s", name->c_str());
    names.push_back(*name);
}

bool any_matches(const KivuUnixUserGroupNamePatternList& list, const char* list_name,
                 const std::vector<std::string>& groups) {
    return !list.is_empty() && std::ranges::any_of(groups, [&](const std::string& group) {
        zelt_log_debug(kSource, "can_login check %s", list_name);
        return list.matches(group);
    });
}

}  // namespace

bool LoginPolicy::can_login(const std::string& user_name, zelt::ByteView address) {
    const std::lock_guard lock(mutex_);
    try {
        const std::vector<std::string> groups = fetch_username_groups(user_name);
        return !is_denied(user_name, address, groups) && is_allowed(user_name, address, groups);
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return false;
    }
}

std::vector<std::string> LoginPolicy::fetch_username_groups(const std::string& user_name) {
    if (!accounts_)
        throw ZeltIllegalStateException(kSource);
    zelt_log_debug(kSource, "fetch_username_groups UsernameAndGroups[");
    zelt_log_debug(kSource, "username %s", user_name.c_str());

    const UserAccountService::Groups groups = accounts_->get_groups(user_name);
    if (groups.supplementary.size() > zelt::_rt::kMaxSupplementaryGroups)
        throw KivsaAuthException(kSource,
                                 "A number of supplemental groups is got over the maximum to query unexpectedly.");
    zelt_log_debug(kSource, "ngroups %zu(0)", groups.supplementary.size());

    std::vector<std::string> names;
    add_group_name(names, groups.primary);
    for (const gid_t gid : groups.supplementary)
        add_group_name(names, gid);
    zelt_log_debug(kSource, "]");
    return names;
}

bool LoginPolicy::is_denied(const std::string& user_name, zelt::ByteView address,
                            const std::vector<std::string>& groups) const {
    if (!lists_.deny_users.is_empty()) {
        zelt_log_debug(kSource, "can_login check DenyUsers.");
        if (lists_.deny_users.matches(user_name, address))
            return true;
    }
    return any_matches(lists_.deny_groups, "DenyGroups", groups);
}

bool LoginPolicy::is_allowed(const std::string& user_name, zelt::ByteView address,
                             const std::vector<std::string>& groups) const {
    if (lists_.allow_users.is_empty() && lists_.allow_groups.is_empty())
        return true;
    if (!lists_.allow_users.is_empty()) {
        zelt_log_debug(kSource, "can_login check AllowUsers");
        if (lists_.allow_users.matches(user_name, address))
            return true;
    }
    return any_matches(lists_.allow_groups, "AllowGroups", groups);
}

}  // namespace _kiv::_rt

#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "product/services/accounts/name_pattern.h"

namespace _kiv::_rt {

/// Tells which groups a user is in. The serving side supplies it.
class UserAccountService {
public:
    struct Groups {
        gid_t primary;
        std::vector<gid_t> supplementary;
    };

    virtual ~UserAccountService() = default;
    /// Throws when it cannot tell.
    virtual Groups get_groups(const std::string& user_name) = 0;
};

struct LoginLists {
    util::KivuUnixUserGroupNamePatternList allow_users;
    util::KivuUnixUserGroupNamePatternList allow_groups;
    util::KivuUnixUserGroupNamePatternList deny_users;
    util::KivuUnixUserGroupNamePatternList deny_groups;
};

/// Who may log in: nobody whom a deny list names and, where there are allow lists, only those whom one of them names.
/// Owned by the system object; logins are checked one at a time.
class LoginPolicy {
public:
    LoginPolicy(LoginLists lists, std::unique_ptr<UserAccountService> accounts)
        : lists_(std::move(lists)), accounts_(std::move(accounts)) {}

    /// A check that fails is logged and refuses the login.
    bool can_login(const std::string& user_name, zelt::ByteView address);

private:
    std::vector<std::string> fetch_username_groups(const std::string& user_name);
    bool is_denied(const std::string& user_name, zelt::ByteView address, const std::vector<std::string>& groups) const;
    bool is_allowed(const std::string& user_name, zelt::ByteView address, const std::vector<std::string>& groups) const;

    std::mutex mutex_;
    LoginLists lists_;
    std::unique_ptr<UserAccountService> accounts_;
};

}  // namespace _kiv::_rt

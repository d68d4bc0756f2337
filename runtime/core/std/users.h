#pragma once

// The user and group databases, and the environment. Nothing is cached.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zelt::_std {

/// An answer of a database. It is empty both for "no such entry" and for a database that could not be asked; whoever
/// decides on access must tell the two apart.
template <class Value>
struct Lookup : std::optional<Value> {
    using std::optional<Value>::optional;
    bool failed = false;
};

struct UserIds {
    uid_t uid;
    gid_t gid;
};

}  // namespace zelt::_std

/// No name means the real user.
zelt::_std::Lookup<std::string> zelt_get_home_by_name(const std::string& name);
zelt::_std::Lookup<std::string> zelt_get_current_user_name();
zelt::_std::Lookup<std::string> zelt_get_user_name_by_uid_2(uid_t uid);
zelt::_std::Lookup<std::string> zelt_get_group_name_by_gid_2(gid_t gid);
zelt::_std::Lookup<zelt::_std::UserIds> zelt_get_uid_gid_by_name(const std::string& name);
zelt::_std::Lookup<gid_t> zelt_get_gid_by_group_name(const std::string& name);

enum class ZeltExistence { kNo, kYes, kLookupFailed };
ZeltExistence zelt_uid_exists(uid_t uid);
ZeltExistence zelt_user_name_exists(const std::string& name);
ZeltExistence zelt_gid_exists(gid_t gid);

/// The user's groups, `group` among them; nothing when there are more than `limit`.
std::optional<std::vector<gid_t>> zelt_getgrouplist(const std::string& user, gid_t group, std::size_t limit);

/// The ids of "nobody" in place of root's (judged by the uid or by the gid), other ids as they are.
std::optional<zelt::_std::UserIds> zelt_resolve_nobody(bool by_user, zelt::_std::UserIds ids);

std::optional<std::string> zelt_getenv_copy(const std::string& name);

#include "runtime/core/std/users.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/core/std/log.h"

using zelt::_std::Lookup;
using zelt::_std::UserIds;

namespace {

constexpr char kSource[] = "zelt/_std/uprof";
constexpr std::size_t kFirstBufferSize = 8192;
constexpr std::size_t kLastBufferSize = std::size_t{256} << 20;

/// Asks a reentrant database call, with more room each time the entry does not fit: a group has any number of members.
template <class Key, class Entry, class Pick>
auto look_up(const char* call_name, int (*call)(Key, Entry*, char*, std::size_t, Entry**), Key key, Pick pick) {
    Lookup<decltype(pick(std::declval<const Entry&>()))> answer;
    std::vector<char> buffer(kFirstBufferSize);
    for (;;) {
        Entry entry{};
        Entry* found = nullptr;
        const int result = call(key, &entry, buffer.data(), buffer.size(), &found);
        const int error = result < 0 ? errno : result;
        if (error == ERANGE && buffer.size() < kLastBufferSize) {
            buffer.resize(buffer.size() * 2);
        } else if (error != EINTR) {
            // Some name services answer ENOENT for "no such entry", as getpwnam(3) allows.
            answer.failed = error != 0 && error != ENOENT;
            if (answer.failed)
                zelt_log_info(kSource, "Error on %s : %d.", call_name, error);
            else if (found)
                answer.emplace(pick(entry));
            return answer;
        }
    }
}

/// The name as the databases take it. Cut at its NUL, it would be another user's or group's; the empty name is none.
const char* database_name(const std::string& name) {
    return name.find('\0') == std::string::npos ? name.c_str() : "";
}

template <class Pick>
auto user_named(const std::string& name, Pick pick) {
    return look_up("getpwnam_r", getpwnam_r, database_name(name), pick);
}

template <class Pick>
auto user_with(uid_t uid, Pick pick) {
    return look_up("getpwuid_r", getpwuid_r, uid, pick);
}

template <class Value>
ZeltExistence existence_of(const Lookup<Value>& answer) {
    return answer ? ZeltExistence::kYes : answer.failed ? ZeltExistence::kLookupFailed : ZeltExistence::kNo;
}

}  // namespace

Lookup<std::string> zelt_get_home_by_name(const std::string& name) {
    const auto home = [](const passwd& user) { return std::string(user.pw_dir ? user.pw_dir : ""); };
    Lookup<std::string> answer = name.empty() ? user_with(getuid(), home) : user_named(name, home);
    if (answer && answer->empty())
        answer.reset();
    return answer;
}

Lookup<std::string> zelt_get_current_user_name() {
    return zelt_get_user_name_by_uid_2(getuid());
}

Lookup<std::string> zelt_get_user_name_by_uid_2(uid_t uid) {
    return user_with(uid, [](const passwd& user) { return std::string(user.pw_name); });
}

Lookup<std::string> zelt_get_group_name_by_gid_2(gid_t gid) {
    return look_up("getgrgid_r", getgrgid_r, gid, [](const group& entry) { return std::string(entry.gr_name); });
}

Lookup<UserIds> zelt_get_uid_gid_by_name(const std::string& name) {
    return user_named(name, [](const passwd& user) { return UserIds{user.pw_uid, user.pw_gid}; });
}

Lookup<gid_t> zelt_get_gid_by_group_name(const std::string& name) {
    return look_up("getgrnam_r", getgrnam_r, database_name(name), [](const group& entry) { return entry.gr_gid; });
}

ZeltExistence zelt_uid_exists(uid_t uid) {
    return existence_of(zelt_get_user_name_by_uid_2(uid));
}

ZeltExistence zelt_user_name_exists(const std::string& name) {
    return existence_of(zelt_get_uid_gid_by_name(name));
}

ZeltExistence zelt_gid_exists(gid_t gid) {
    return existence_of(zelt_get_group_name_by_gid_2(gid));
}

std::optional<std::vector<gid_t>> zelt_getgrouplist(const std::string& user, gid_t group, std::size_t limit) {
    std::vector<gid_t> groups(limit);
    int count = static_cast<int>(limit);
    if (getgrouplist(database_name(user), group, groups.data(), &count) < 0)
        return std::nullopt;
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

std::optional<UserIds> zelt_resolve_nobody(bool by_user, UserIds ids) {
    if ((by_user ? ids.uid : ids.gid) != 0)
        return ids;
    const auto nobody = zelt_get_uid_gid_by_name("nobody");
    return nobody ? std::optional(*nobody) : std::nullopt;
}

std::optional<std::string> zelt_getenv_copy(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

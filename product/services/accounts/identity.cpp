#include "product/services/accounts/identity.h"

#include <grp.h>
#include <unistd.h>

#include <vector>

#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"
#include "runtime/core/user_security_context.h"

namespace _kiv::_std {
namespace {

constexpr char kSource[] = "_kiv/_std/setuid_util";
constexpr uid_t kRoot = 0;

void drop_primary_group(std::vector<gid_t>& groups, gid_t primary) {
    zelt_log_debug(kSource, "num_groups : %zu", groups.size());
    for (const gid_t group : groups)
        zelt_log_debug(kSource, "supp_group : %d", static_cast<int>(group));
    std::erase(groups, primary);
    zelt_log_debug(kSource, "num_groups : %zu", groups.size());
}

}  // namespace

int switch_uid_gid(const std::string& user_name) {
    if (getuid() != kRoot) {
        zelt_log_debug(kSource, "cannot switch uid/gid");
        return 0;
    }
    const auto ids = zelt_get_uid_gid_by_name(user_name);
    if (!ids)
        return -1;
    zelt_log_debug(kSource, "uid/gid : %d/%d", static_cast<int>(ids->uid), static_cast<int>(ids->gid));
    if (ids->uid == kRoot) {
        zelt_log_debug(kSource, "no need to switch uid/gid");
        return 0;
    }

    auto groups = zelt_getgrouplist(user_name, ids->gid, zelt::_rt::kMaxSupplementaryGroups);
    if (!groups)
        return -1;
    drop_primary_group(*groups, ids->gid);

    // An empty list is set too, or root's groups would stay. The user id goes last: it takes the right to do the rest.
    if (setgid(ids->gid) != 0 || setgroups(groups->size(), groups->data()) != 0)
        return -1;
    return setuid(ids->uid);
}

int make_effective_ids_permanent() noexcept {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (getuid() != kRoot || uid == kRoot)
        return 0;
    return setresgid(gid, gid, gid) == 0 ? setresuid(uid, uid, uid) : -1;
}

}  // namespace _kiv::_std

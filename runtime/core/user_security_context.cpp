#include "runtime/core/user_security_context.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"

namespace zelt::_rt {
namespace {

constexpr char kSource[] = "zelt::_rt::_security::posix::ZeltPosixUserSecurityContext";

std::string describe(std::span<const gid_t> groups) {
    std::string ids;
    for (const gid_t group : groups)
        ids += (ids.empty() ? "" : ", ") + std::to_string(group);
    return "[" + std::to_string(groups.size()) + "]=" + ids;
}

std::vector<gid_t> process_groups() {
    std::vector<gid_t> groups(kMaxSupplementaryGroups);
    groups.resize(static_cast<std::size_t>(std::max(0, getgroups(kMaxSupplementaryGroups, groups.data()))));
    return groups;
}

void set_process_groups(std::span<const gid_t> groups) {
    if (setgroups(groups.size(), groups.data()) != 0)
        throw_internal_error<ZeltStdException>(kSource, ErrorCode{});
    zelt_log_debug(kSource, "getgroups egid=%u, groups%s", getegid(), describe(process_groups()).c_str());
}

}  // namespace

std::unique_ptr<ZeltUserSecurityContext> ZeltUserSecurityContext::create(uid_t uid, gid_t gid,
                                                                         std::span<const gid_t> groups,
                                                                         bool look_up_groups, std::string user_name) {
    return std::make_unique<_security::posix::ZeltPosixUserSecurityContext>(uid, gid, groups, look_up_groups,
                                                                            std::move(user_name));
}

namespace _security::posix {

ZeltPosixUserSecurityContext::ZeltPosixUserSecurityContext(uid_t uid, gid_t gid, std::span<const gid_t> groups,
                                                           bool look_up_groups, std::string user_name)
    : uid_(uid), gid_(gid), look_up_groups_(look_up_groups), user_name_(std::move(user_name)) {
    if (groups.size() <= kMaxSupplementaryGroups)
        groups_.assign(groups.begin(), groups.end());
}

std::unique_ptr<ZeltUserSecurityContext> ZeltPosixUserSecurityContext::clone() const {
    return std::make_unique<ZeltPosixUserSecurityContext>(*this);
}

// The user id comes last: giving it up ends the right to change the others.
void ZeltPosixUserSecurityContext::apply() const {
    if (setegid(gid_) != 0)
        throw ZeltSecurityException(kSource, "Not available to change effective GID.");
    if (setgroups(0, nullptr) != 0)
        throw ZeltSecurityException(kSource, "Removing supplementary group IDs was failed.");
    apply_to_proc_supp_groups();
    if (seteuid(uid_) != 0)
        throw ZeltSecurityException(kSource, "Not available to change effective UID.");
}

void ZeltPosixUserSecurityContext::apply_to_proc_supp_groups() const {
    if (look_up_groups_)
        apply_to_proc_supp_groups_looking_up();
    else if (!groups_.empty())
        apply_to_proc_supp_groups_specified();
}

void ZeltPosixUserSecurityContext::apply_to_proc_supp_groups_looking_up() const {
    if (user_name_.empty()) {
        zelt_log_debug(kSource, "apply_to_proc_supp_groups_looking_up skipped [username_empty].");
        return;
    }
    zelt_log_debug(kSource, "apply_to_proc_supp_groups_looking_up supp_gruops from %s and gid=%d ...",
                   user_name_.c_str(), gid_);
    auto groups = zelt_getgrouplist(user_name_, gid_, kMaxSupplementaryGroups);
    if (!groups)
        throw ZeltStdException(kSource, ErrorCode{ERANGE});
    zelt_log_debug(kSource, "dbgroups%s", describe(*groups).c_str());
    std::erase(*groups, gid_);
    zelt_log_debug(kSource, "dbgroups(egid_removed)%s", describe(*groups).c_str());
    set_process_groups(*groups);
}

void ZeltPosixUserSecurityContext::apply_to_proc_supp_groups_specified() const {
    zelt_log_debug(kSource, "apply_to_proc_supp_groups_specified ...");
    set_process_groups(groups_);
}

void ZeltPosixUserSecurityContext::clear() noexcept {
    uid_ = 0;
    gid_ = 0;
    groups_.clear();
    look_up_groups_ = false;
}

}  // namespace _security::posix
}  // namespace zelt::_rt

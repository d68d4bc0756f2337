/*
 * Builds the identity under which files are accessed, from ids, supplementary groups and a user
 * name. The public constructor first runs the private one, which fills in the ids of "nobody", and
 * then replaces them and creates the security context. A token for "nobody" stops after the first
 * step and has no context.
 */
#include "operation/driver/files/access_rights_token.h"

#include "runtime/core/exception.h"

namespace _kiv::driver {
namespace {

using zelt::_rt::kMaxSupplementaryGroups;
using zelt::_rt::ZeltUserSecurityContext;
using zelt::_std::UserIds;

constexpr char kSource[] = "_kiv::driver::KivdAccessRightsToken";

/// Looked up once; a failure is not kept, and the next token tries again.
UserIds nobody() {
    static const UserIds ids = [] {
        const auto found = KivdAccessRightsToken::lookup_user("nobody");
        if (!found)
            throw zelt::_rt::ZeltStdException(kSource);
        return *found;
    }();
    return ids;
}

}  // namespace

KivdAccessRightsToken::KivdAccessRightsToken() : ids_(nobody()) {}

KivdAccessRightsToken::KivdAccessRightsToken(uid_t uid, gid_t gid, std::span<const gid_t> groups, bool look_up_groups,
                                             std::string user_name)
    : KivdAccessRightsToken() {
    ids_ = {uid, gid};
    // A list that is too long is dropped whole, not cut to the limit, and `groups_` stays empty.
    if (groups.size() <= kMaxSupplementaryGroups)
        groups_.assign(groups.begin(), groups.end());
    look_up_groups_ = look_up_groups;
    user_name_ = std::move(user_name);
    // Made from the members, not the arguments: dropped groups must stay out of the context as
    // well, and `user_name` has already been moved from.
    context_ = ZeltUserSecurityContext::create(uid, gid, groups_, look_up_groups_, user_name_);
}

std::optional<UserIds> KivdAccessRightsToken::lookup_user(const std::string& user_name) {
    const auto found = zelt_get_uid_gid_by_name(user_name);
    return found ? std::optional(*found) : std::nullopt;
}

gid_t KivdAccessRightsToken::get_group_at(std::size_t index) const {
    if (index >= groups_.size())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    return groups_[index];
}

const ZeltUserSecurityContext& KivdAccessRightsToken::get_security_context() const {
    // Reached for a token from `for_nobody`; callers must not ask such a token for its context.
    if (!context_)
        zelt::_rt::throw_internal_error(kSource);
    return *context_;
}

}  // namespace _kiv::driver

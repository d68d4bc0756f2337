#pragma once

#include <sys/types.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelt::_rt {

inline constexpr std::size_t kMaxSupplementaryGroups = 1000;

/// An identity that the process can act as.
class ZeltUserSecurityContext {
public:
    /// More than `kMaxSupplementaryGroups` groups count as none. With `look_up_groups` the group database is asked
    /// for those of `user_name` instead.
    static std::unique_ptr<ZeltUserSecurityContext> create(uid_t uid, gid_t gid, std::span<const gid_t> groups = {},
                                                           bool look_up_groups = false, std::string user_name = {});
    virtual ~ZeltUserSecurityContext() = default;

    virtual std::unique_ptr<ZeltUserSecurityContext> clone() const = 0;
    /// Switches the effective ids and groups of every thread. A failure throws and undoes nothing.
    virtual void apply() const = 0;
};

namespace _security::posix {

class ZeltPosixUserSecurityContext final : public ZeltUserSecurityContext {
public:
    ZeltPosixUserSecurityContext(uid_t uid, gid_t gid, std::span<const gid_t> groups, bool look_up_groups,
                                 std::string user_name);

    std::unique_ptr<ZeltUserSecurityContext> clone() const override;
    void apply() const override;

    void apply_to_proc_supp_groups() const;
    void apply_to_proc_supp_groups_looking_up() const;
    void apply_to_proc_supp_groups_specified() const;

    uid_t get_uid() const noexcept { return uid_; }
    gid_t get_gid() const noexcept { return gid_; }
    void clear() noexcept;

private:
    uid_t uid_;
    gid_t gid_;
    std::vector<gid_t> groups_;
    bool look_up_groups_;
    std::string user_name_;
};

}  // namespace _security::posix
}  // namespace zelt::_rt

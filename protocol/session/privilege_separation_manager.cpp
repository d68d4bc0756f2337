#include "protocol/session/privilege_separation_manager.h"

#include <grp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "product/services/exception.h"
#include "product/services/system.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"
#include "runtime/core/strings.h"

namespace _kiv::proto {
namespace {

using _rt::KivSystem;
using auth::KivsaAuthException;
using zelt::_rt::ErrorCode;
using zelt::_rt::format_text;
using zelt::_rt::Signal;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltSecurityException;
using zelt::_rt::ZeltStdException;
using zelt::_rt::ZeltUserSecurityContext;

constexpr char kSource[] = "_kiv::proto::KivpSessionPrivilegeSeparationManager";

constexpr mode_t kDefaultUserUmask = 022;
constexpr mode_t kDefaultAnonymousUmask = 002;
/// The exit code of a child that could not start.
constexpr int kChildFailedToStart = 127;

void require_existence(ZeltExistence existence, const char* subject, const char* id_name, unsigned id) {
    if (existence == ZeltExistence::kLookupFailed)
        throw ZeltSecurityException(kSource, format_text("Finding the target user was failed (%s : %u).", id_name, id));
    if (existence == ZeltExistence::kNo)
        throw ZeltSecurityException(kSource,
                                    format_text("The target %s is not found (%s : %u).", subject, id_name, id));
}

void require_permission(bool permitted, const char* subject, const char* id_name, unsigned id) {
    if (!permitted) {
        throw ZeltSecurityException(
            kSource, format_text("The target %s is a %s less than minimum one which are permitted (%s : %u).", subject,
                                 id_name, id_name, id));
    }
}

void check_target(uid_t uid, gid_t gid) {
    require_existence(zelt_uid_exists(uid), "user", "UID", uid);
    require_existence(zelt_gid_exists(gid), "group", "GID", gid);
    require_permission(KivSystem::is_uid_permitted(uid), "user", "UID", uid);
    require_permission(KivSystem::is_gid_permitted(gid), "group", "GID", gid);
}

security::KivpPrivilegeSeparationUmask choose_umask(const security::KivpPrivilegeSeparationUmask& configured,
                                                    mode_t fallback, const char* who) {
    zelt_log_debug(kSource, "apply_access_rights %s_%sumask.", who, configured.has_umask() ? "" : "default_");
    return configured.has_umask() ? configured : security::KivpPrivilegeSeparationUmask(fallback);
}

int decode_status(int status) {
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) != 0)
            zelt_log_info(kSource, "Child process terminated with a status not successful (%d).", WEXITSTATUS(status));
        return WEXITSTATUS(status);
    }
    if (WIFSTOPPED(status)) {
        zelt_log_info(kSource, "Child process stopped (signal=%d).", WSTOPSIG(status));
        throw ZeltStdException(kSource, Signal{.number = WSTOPSIG(status), .stopped = true});
    }
    if (WIFSIGNALED(status)) {
        zelt_log_info(kSource, "Child process terminated with a signal (signal=%d).", WTERMSIG(status));
        throw ZeltStdException(kSource, Signal{WTERMSIG(status)});
    }
    throw ZeltStdException(kSource);
}

}  // namespace

void KivpSessionPrivilegeSeparationManager::apply_access_rights() {
    if (properties_.get_auth_required()) {
        act_as_user();
    } else if (!properties_.get_anonymous_user().empty()) {
        act_as_anonymous();
    } else {
        zelt_log_debug(kSource, "apply_access_rights skipped [no_euid_egid_changed].");
        return;
    }
    perform_env_modifier(properties_.get_env_modifiers(), properties_.get_env_modifier_responses());
}

void KivpSessionPrivilegeSeparationManager::act_as_user() {
    if (!properties_.is_unix_user_held()) {
        throw KivsaAuthException(kSource,
                                 "User session dose not hold information of UNIX user permission required to apply.");
    }
    security::UnixAccount user = properties_.get_unix_user();
    if (KivSystem::ignores_supplementary_groups()) {
        zelt_log_debug(kSource, "apply_access_rights supp_groups_not_aware [by_system_conf].");
        user = {user.uid, user.gid};
    }
    const auto context =
        ZeltUserSecurityContext::create(user.uid, user.gid, user.groups, user.look_up_groups, user.name);
    perform_psep(user.uid, user.gid, choose_umask(properties_.get_user_umask(), kDefaultUserUmask, "user"), *context);
}

void KivpSessionPrivilegeSeparationManager::act_as_anonymous() {
    const auto ids = zelt_get_uid_gid_by_name(properties_.get_anonymous_user());
    if (!ids)
        throw KivsaAuthException(kSource);
    perform_psep(ids->uid, ids->gid,
                 choose_umask(properties_.get_anonymous_umask(), kDefaultAnonymousUmask, "anonymous"),
                 *ZeltUserSecurityContext::create(ids->uid, ids->gid));
}

void KivpSessionPrivilegeSeparationManager::perform_psep(uid_t uid, gid_t gid, const Umask& umask,
                                                         const ZeltUserSecurityContext& context) {
    if (!umask.has_umask())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    check_target(uid, gid);

    saved_ = {geteuid(), getegid()};
    identity_switched_ = false;
    if (saved_.uid == uid && saved_.gid == gid) {
        zelt_log_debug(kSource, "perform_psep no_change.");
    } else {
        context.apply();
        identity_switched_ = true;
    }

    saved_umask_ = switch_umask(umask);
    zelt_log_debug(kSource, "perform_psep new_euid_egid_umask %u/%u[%d], %04o => %04o[%d].", uid, gid,
                   identity_switched_, *saved_umask_, umask.get_umask(), true);
    refuse_sch_cluster();
}

mode_t KivpSessionPrivilegeSeparationManager::switch_umask(const Umask& umask) {
    const mode_t previous = ::umask(umask.get_umask());
    zelt_set_umask(umask.get_umask());
    properties_.set_umask_applied(umask);
    if (!umask.is_common_only()) {
        zelt_set_file_modes(umask.has_umask_for_file() ? umask.get_umask_for_file() : 0,
                            umask.has_umask_for_dir() ? umask.get_umask_for_dir() : 0);
        zelt_log_debug(kSource, "perform_psep extra_umask %s", umask.to_string().c_str());
    }
    return previous;
}

void KivpSessionPrivilegeSeparationManager::revert_psep() {
    if (channels_.has_sch_cluster())
        close_io_handle();

    if (identity_switched_) {
        if (setegid(saved_.gid) != 0)
            throw ZeltSecurityException(kSource, "Reverting the effective GID was failed.");
        if (seteuid(saved_.uid) != 0)
            throw ZeltSecurityException(kSource, "Reverting the effective UID was failed.");
        if (setgroups(0, nullptr) != 0)
            throw ZeltSecurityException(kSource, "Removing supplementary group IDs was failed.");
    }
    if (saved_umask_) {
        const mode_t users = ::umask(*saved_umask_);
        // The runtime's masks too, or this user's would govern the files of whatever the process does next.
        zelt_set_umask(*saved_umask_);
        if (!properties_.get_applied_umask().is_common_only())
            zelt_clear_file_modes();
        zelt_log_debug(kSource, "revert_psep reverted_euid_egid_umask %u/%u[%d], %04o => %04o[%d].", saved_.uid,
                       saved_.gid, identity_switched_, users, *saved_umask_, true);
    }
    refuse_sch_cluster();
}

bool KivpSessionPrivilegeSeparationManager::is_privileged() const {
    zelt_log_debug(kSource, "is_privileged %d, %u, %u", identity_switched_, geteuid(), getuid());
    return (identity_switched_ ? geteuid() : getuid()) == 0;
}

std::string KivpSessionPrivilegeSeparationManager::make_child_path() const {
    return "/var/tmp/.kivd.mc." + std::to_string(child_.pid);
}

std::chrono::microseconds KivpSessionPrivilegeSeparationManager::get_timeout_to_open_un_sock() const {
    constexpr std::chrono::seconds kShortest{3};
    constexpr std::uint32_t kTriesPerTimeout = 8;
    const std::chrono::microseconds timeout =
        std::max(kShortest, std::chrono::seconds(channels_.get_transport_timeout() / kTriesPerTimeout));
    zelt_log_debug(kSource, "get_timeout_to_open_un_sock done %ld usec", static_cast<long>(timeout.count()));
    return timeout;
}

void KivpSessionPrivilegeSeparationManager::close_io_handles() {
    close_io_handle();
    refuse_sch_cluster();
    const std::lock_guard lock(mutex_);
    in_child_ = true;
}

void KivpSessionPrivilegeSeparationManager::close_io_handle() {
    if (!child_.io_handle)
        return;
    zelt_log_debug(kSource, "close_io_handle %d, UN socket=%d ...", child_.io_handle.get(), child_.un_socket);
    if (child_.un_socket >= 0)
        ::shutdown(std::exchange(child_.un_socket, -1), SHUT_RDWR);
    child_.io_handle.reset();
}

int KivpSessionPrivilegeSeparationManager::wait_for_child() {
    // Waiting for 0 would reap any child of the process group.
    if (child_.pid <= 0)
        throw ZeltIllegalStateException(kSource);
    zelt_log_info(kSource, "proc-%d, thread-%llu : Fork OK (pid=%d).", getpid(),
                  static_cast<unsigned long long>(pthread_self()), child_.pid);

    int status = 0;
    const pid_t ended = zelt::retry_interrupted([&] { return waitpid(child_.pid, &status, 0); });
    if (ended != child_.pid) {
        const ErrorCode error;
        std::printf("Unexpected termination (PID %u != %u).\n", static_cast<unsigned>(ended),
                    static_cast<unsigned>(child_.pid));
        throw ZeltStdException(kSource, error);
    }
    refuse_sch_cluster();

    const int exit_code = decode_status(status);
    const std::lock_guard lock(mutex_);
    child_status_ = exit_code;
    handover_changed_.notify_all();
    return exit_code;
}

void KivpSessionPrivilegeSeparationManager::refuse_sch_cluster() const {
    if (channels_.has_sch_cluster())
        throw ZeltStdException(kSource);
}

void KivpSessionPrivilegeSeparationManager::set_handover(std::unique_ptr<Handover> handover) {
    const std::lock_guard lock(mutex_);
    if (handover_taken_)
        throw ZeltIllegalStateException(kSource);
    handover_ = std::move(handover);
    handover_changed_.notify_all();
}

auto KivpSessionPrivilegeSeparationManager::take_handover() -> Handover* {
    std::unique_lock lock(mutex_);
    Handover* taken = nullptr;
    handover_changed_.wait(lock, [&] {
        taken = take_free_handover();
        return taken || child_status_ == kChildFailedToStart;
    });
    return taken;
}

auto KivpSessionPrivilegeSeparationManager::try_take_handover() -> Handover* {
    const std::lock_guard lock(mutex_);
    return take_free_handover();
}

auto KivpSessionPrivilegeSeparationManager::take_free_handover() -> Handover* {
    if (handover_)
        return std::exchange(handover_taken_, true) ? nullptr : handover_.get();
    // Only the listening process can still be given one.
    if (in_child_ || !KivSystem::is_primary_process())
        throw ZeltIllegalStateException(kSource);
    return nullptr;
}

void KivpSessionPrivilegeSeparationManager::release_handover() {
    const std::lock_guard lock(mutex_);
    if (!std::exchange(handover_taken_, false))
        throw ZeltIllegalStateException(kSource);
    handover_changed_.notify_all();
}

}  // namespace _kiv::proto

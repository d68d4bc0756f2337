#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/handlers/privilege_separation_umask.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/user_security_context.h"

namespace _kiv::proto {

class KivpSessionProperties;

/// Lets a serving session act as its user, and holds what is known of a child process that runs the session. The
/// session handler owns it. The identity and the umask are the whole process's, so a process serves one such session
/// at a time, and switches while no other thread depends on them.
class KivpSessionPrivilegeSeparationManager final
    : public ipc::RefusesTransfer<"_kiv::proto::KivpSessionPrivilegeSeparationManager"> {
public:
    using Umask = security::KivpPrivilegeSeparationUmask;
    using Handover = ipc::KivInterProcessSharedData;

    /// What this needs to know of the session's channels.
    class Channels {
    public:
        virtual ~Channels() = default;
        /// Secondary channels cannot follow a session to another identity or process: every such step then throws
        /// `ZeltStdException`, after it has done its work.
        virtual bool has_sch_cluster() const = 0;
        virtual std::uint32_t get_transport_timeout() const = 0;
    };

    struct Child {
        pid_t pid = 0;
        zelt::Descriptor io_handle = {};
        int un_socket = -1;  ///< Is shut down, but stays its giver's to close.
    };

    KivpSessionPrivilegeSeparationManager(KivpSessionProperties& properties, const Channels& channels) noexcept
        : properties_(properties), channels_(channels) {}

    /// Takes on the identity of the user who logged in, or that of the anonymous account if there is one, and performs
    /// the client's environment commands. Throws `KivsaAuthException` when that identity is not known.
    void apply_access_rights();
    /// An unknown or forbidden identity throws `ZeltSecurityException` before anything has changed.
    void perform_psep(uid_t uid, gid_t gid, const Umask& umask, const zelt::_rt::ZeltUserSecurityContext& context);
    void revert_psep();
    bool is_privileged() const;

    /// For whoever forks the session's child.
    void set_child(Child child) noexcept { child_ = std::move(child); }
    std::string make_child_path() const;
    std::chrono::microseconds get_timeout_to_open_un_sock() const;
    /// In the child: lets go of the line to the parent.
    void close_io_handles();
    bool is_in_child() const noexcept { return in_child_; }
    bool is_in_parent() const noexcept { return child_.pid != 0 && !in_child_; }
    /// In the parent: returns the child's exit code. Throws `ZeltStdException` when a signal has ended or stopped it.
    int wait_for_child();

    // The one object that parent and child pass between them, used by one thread at a time.
    void set_handover(std::unique_ptr<Handover> handover);
    /// Waits until it is free. Null once the child has reported that it failed to start.
    Handover* take_handover();
    Handover* try_take_handover();
    void release_handover();

private:
    struct Identity {
        uid_t uid;
        gid_t gid;
    };

    void act_as_user();
    void act_as_anonymous();
    mode_t switch_umask(const Umask& umask);
    void close_io_handle();
    void refuse_sch_cluster() const;
    Handover* take_free_handover();

    KivpSessionProperties& properties_;
    const Channels& channels_;

    Identity saved_{};
    bool identity_switched_ = false;
    std::optional<mode_t> saved_umask_;

    Child child_;
    bool in_child_ = false;

    std::mutex mutex_;
    std::condition_variable handover_changed_;
    int child_status_ = 0;
    std::unique_ptr<Handover> handover_;
    bool handover_taken_ = false;
};

}  // namespace _kiv::proto

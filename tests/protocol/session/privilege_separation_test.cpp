/*
 * Drives the manager that lets a session's process act as its user and return, waits for a forked
 * child, and lends one object between threads. The fixture doubles as the manager's view of the
 * channels, and the tests steer it through the session properties. User ids, umask and file modes
 * belong to the whole process, so a test that changes them has to restore them. Run as root the
 * tests switch to another account, and otherwise to their own.
 */
#include <pwd.h>
#include <sys/stat.h>

#include <csignal>
#include <future>

#include <gmock/gmock.h>

#include "protocol/session/privilege_separation_manager.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/users.h"
#include "tests/support/started_system.h"
#include "tests/support/thrown.h"

namespace _kiv::proto {
namespace {

using test::StartedSystem;
using test::thrown_by;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltSecurityException;
using zelt::_rt::ZeltStdException;
using Manager = KivpSessionPrivilegeSeparationManager;

// The mask can be read only by setting it, so it is zero for a moment. A file that another thread
// creates just then would get its full mode.
mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class PrivilegeSeparation : public testing::Test, Manager::Channels {
protected:
    bool has_sch_cluster() const override { return false; }
    std::uint32_t get_transport_timeout() const override { return 0; }

    // Both calls are needed: a session that requires authentication but has no user is refused.
    void log_in_as(uid_t uid, gid_t gid) {
        properties.set_auth_required(true);
        properties.set_unix_user({uid, gid});
    }

    template <class Body>
    void fork_child(Body body) {
        // The child leaves through _exit, so it neither runs the test program's exit handlers nor
        // flushes output buffers copied from the parent. The body's result is its exit status.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body());
        manager.set_child({.pid = pid});
    }

    // Declared before the manager, which is given it on construction, and so destroyed after it.
    KivpSessionProperties properties;
    Manager manager{properties, *this};
};

TEST_F(PrivilegeSeparation, ActsAsTheUserAndComesBack) {
    const StartedSystem system(StartedSystem::Side::kServer);
    // Only root can become somebody else; anybody can become who they are.
    const zelt::_std::UserIds own{geteuid(), getegid()};
    const zelt::_std::UserIds user = own.uid == 0 ? zelt_get_uid_gid_by_name("nobody").value() : own;
    const mode_t own_umask = current_umask();
    log_in_as(user.uid, user.gid);
    properties.set_umask(Manager::Umask(0177, 0077));
    properties.get_env_modifiers().init(KivpEnvironmentVariableModifierSet::Content::kCommands);
    properties.get_env_modifiers().fix();

    manager.apply_access_rights();
    EXPECT_TRUE(geteuid() == user.uid && getegid() == user.gid);
    EXPECT_FALSE(manager.is_privileged());
    EXPECT_EQ(current_umask(), 0077U);
    // The process umask takes 0077, and the file mask keeps what 0177 has beyond that: 0177 &
    // ~0077 = 0100.
    EXPECT_EQ(zelt_get_file_mask(), 0100U);
    // Even an empty list of commands gets a finished list of responses.
    EXPECT_TRUE(properties.get_env_modifier_responses().is_fixed());

    manager.revert_psep();
    EXPECT_TRUE(geteuid() == own.uid && getegid() == own.gid);
    EXPECT_EQ(current_umask(), own_umask);
    EXPECT_FALSE(zelt_has_file_modes());
}

TEST_F(PrivilegeSeparation, GivesAnAnonymousSessionAWiderDefaultUmaskThanAUser) {
    const StartedSystem system(StartedSystem::Side::kServer);
    const zelt::_std::UserIds own{geteuid(), getegid()};
    const std::string anonymous = own.uid == 0 ? "nobody" : getpwuid(own.uid)->pw_name;
    const zelt::_std::UserIds user = zelt_get_uid_gid_by_name(anonymous).value();
    // A mask of 0777 equals neither default, so a value left over cannot pass for one, and each
    // revert must bring back exactly this.
    const mode_t own_umask = umask(0777);

    // The anonymous pass comes first because log_in_as leaves its settings in the shared
    // properties. The second pass still has the anonymous name set, and the logged-in user must
    // win over it.
    for (const bool logged_in : {false, true}) {
        SCOPED_TRACE(logged_in);
        if (logged_in)
            log_in_as(user.uid, user.gid);
        else
            properties.set_anonymous_user(anonymous);
        manager.apply_access_rights();
        EXPECT_EQ(geteuid(), user.uid);
        EXPECT_EQ(current_umask(), logged_in ? 022U : 002U);
        manager.revert_psep();
        EXPECT_EQ(current_umask(), 0777U);
    }
    umask(own_umask);
}

TEST_F(PrivilegeSeparation, ChangesNothingForAnIdentityThatItMustNotTake) {
    const StartedSystem system(StartedSystem::Side::kServer);
    const uid_t own = geteuid();
    const auto refusal = [&] {
        return thrown_by<ZeltSecurityException>([&] { manager.apply_access_rights(); }).get_message();
    };

    // With neither a login nor an anonymous account there is nobody to become, and the call
    // returns without an error.
    manager.apply_access_rights();
    properties.set_anonymous_user("no such account");
    EXPECT_THROW(manager.apply_access_rights(), auth::KivsaAuthException);
    properties.set_auth_required(true);
    EXPECT_THROW(manager.apply_access_rights(), auth::KivsaAuthException);
    // The three refusals fix the order of the checks. User 0 is reported before group 0, user 1
    // passes and leaves group 0 to be refused, and the last pair passes both minimums but has no
    // account.
    log_in_as(0, 0);
    EXPECT_EQ(refusal(), "The target user is a UID less than minimum one which are permitted (UID : 0).");
    log_in_as(1, 0);
    EXPECT_EQ(refusal(), "The target group is a GID less than minimum one which are permitted (GID : 0).");
    log_in_as(987'654, 1);
    EXPECT_EQ(refusal(), "The target user is not found (UID : 987654).");
    // No refusal may leave the process half switched.
    EXPECT_EQ(geteuid(), own);
}

TEST_F(PrivilegeSeparation, TellsHowTheChildEnded) {
    EXPECT_THROW(manager.wait_for_child(), ZeltIllegalStateException);
    fork_child([] { return 3; });
    EXPECT_EQ(manager.wait_for_child(), 3);
    // The first wait has already collected the child, so a second one finds none.
    EXPECT_THROW(manager.wait_for_child(), ZeltStdException) << "A child that is not there has not succeeded.";
    // The signal ends the child inside raise, before _exit can give a status.
    fork_child([] { return raise(SIGKILL); });
    EXPECT_EQ(thrown_by<ZeltStdException>([&] { manager.wait_for_child(); }).get_signal(), SIGKILL);
}

TEST_F(PrivilegeSeparation, LendsTheHandoverToOneThreadAtATime) {
    manager.set_handover(std::make_unique<Manager::Umask>());
    EXPECT_THROW(manager.release_handover(), ZeltIllegalStateException);
    Manager::Handover* const handover = manager.take_handover();
    EXPECT_EQ(manager.try_take_handover(), nullptr);

    // This thread can get the object only after the release below, whichever of the two runs
    // first. The pointer is borrowed, as the manager keeps ownership.
    auto waiting = std::async(std::launch::async, [&] { return manager.take_handover(); });
    manager.release_handover();
    EXPECT_EQ(waiting.get(), handover);

    fork_child([] { return 127; });
    // The object is still lent to the first waiter, so this one can be freed only by the end of
    // the child, which gives it null.
    waiting = std::async(std::launch::async, [&] { return manager.take_handover(); });
    manager.wait_for_child();
    EXPECT_EQ(waiting.get(), nullptr);
}

}  // namespace
}  // namespace _kiv::proto

// What an application sees of a remove that reaches a server.

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "kiv/command/remove_command.h"
#include "tests/api/fixtures.h"
#include "tests/support/captured_log.h"
#include "tests/support/pki.h"
#include "tests/support/process.h"

namespace kiv::command {
namespace {

using evt::remove::KivRemoveEvent;
using evt::remove::KivRemoveFileEvent;
using evt::session::KivAuthenticationEvent;
using testing::ElementsAre;
using testing::IsEmpty;

// The server's password file and the default answer of `User` both come from this, so a login
// succeeds unless a test puts another function in `type_password`.
constexpr char kPassword[] = "open sesame";
// Given to abort_all, and expected again in hexadecimal in the status line, as "REASON 9FFD".
constexpr Reason kAborted = 0x9FFD;

// A path without a slash comes back whole, since rfind then gives npos and npos + 1 wraps to 0. So
// the empty path gives the empty name, under which `Course` files the steps of the whole.
std::string name_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Plays the person at the terminal for both handler interfaces, so create() hands the same object
// to the command twice. Only the password can be changed by a test; the other answers are fixed.
struct User : interaction::KivSecurityInteractionHandler, interaction::KivRemoveInteractionHandler {
    std::string request_username(const std::string&, std::string&) override { return "alice"; }
    std::string request_passphrase(const std::string&, const std::string&, const std::string&, const std::string&,
                                   std::string&) override {
        return type_password();
    }
    bool confirm_host_key(const std::string&, const std::string&, const std::string&, bool, bool,
                          std::string&) override {
        // No host key is accepted, so the logins of these tests have to rest on the server's
        // certificate.
        return false;
    }
    // Decides by the last part of the path alone, so the place of the temporary tree does not
    // matter.
    bool confirm_remove(const std::string& path, bool, bool, bool, bool) override { return name_of(path) != "kept"; }

    std::function<std::string()> type_password = [] { return kPassword; };
};

// Adds every event to one string, so a single comparison checks the host, the outcome and their
// order. Nothing clears it between two commands of one test.
struct Logins : evt::session::KivAuthenticationEventListener {
    void on_begin(const KivAuthenticationEvent& event) override { heard += event.get_remote_host(); }
    void on_succeeded(const KivAuthenticationEvent& event) override { heard += " admits " + event.get_username(); }
    void on_failed(const KivAuthenticationEvent& event) override { heard += " refuses " + event.get_username(); }

    std::string heard;
};

/// The steps of each entry by its name, and those of the whole under the empty one.
struct Course : evt::remove::KivRemoveEventListener {
    void on_begin(const KivRemoveEvent&) override { note({}, "begun"); }
    void on_completed(const KivRemoveEvent&) override { note({}, "completed"); }
    void on_failed(const KivRemoveEvent&) override { note({}, "failed"); }
    void file_on_waiting(const KivRemoveFileEvent& event) override { note(event.get_path(), "waiting"); }
    void file_on_confirming(const KivRemoveFileEvent& event) override { note(event.get_path(), "confirming"); }
    void file_on_accepted(const KivRemoveFileEvent& event) override { note(event.get_path(), "accepted"); }
    void file_on_notifying(const KivRemoveFileEvent& event) override { note(event.get_path(), "notifying"); }
    // A completed entry need not be gone, so is_deleted() picks the step that is noted.
    void file_on_completed(const KivRemoveFileEvent& event) override {
        note(event.get_path(), event.is_deleted() ? "deleted" : "left");
    }
    void file_on_rejected(const KivRemoveFileEvent& event) override { note(event.get_path(), "rejected"); }
    void file_on_error(const KivRemoveFileEvent& event) override { note(event.get_path(), "error"); }

    // Appends under the lock, so that calls from several threads cannot spoil the map. The step
    // "deleted" for "/tmp/t/a" goes to steps["a"]; entries of the same name in different
    // directories would share one list. The tests read `steps` without the lock, after the command
    // has returned.
    void note(const std::string& path, const char* step) {
        const std::lock_guard lock(mutex);
        steps[name_of(path)].emplace_back(step);
    }

    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> steps;
};

// Copies each record, so that a test can still read it after the callback has returned.
struct Accounts : stat::KivApplicationStatisticsListener {
    void on_statistics(const stat::KivApplicationStatistics& record) override { records.push_back(record); }

    std::vector<stat::KivApplicationStatistics> records;
};

/// The server shows a certificate, since a host key would go into the known_hosts of whoever runs the tests.
class ServedRemove : public test::InLibrary {
protected:
    // Order matters here: the authority is loaded before a command connects, its certificate
    // exists before the server starts, and the server has announced its port before the properties
    // name it.
    void SetUp() override {
        const std::string authority = pki_.make_ca("root");
        _kiv::security::KivsKeyStore::load_system_key_store(authority);
        _kiv::security::KivsCertStore::load_system_cert_store(authority, {}, {}, {});

        const std::string certificate =
            pki_.make_certificate("127.0.0.1", {.issuer = "root", .extensions = "subjectAltName = IP:127.0.0.1"});
        server_.emplace(std::vector<std::string>{KIV_SERVE, "--root=" + tree_.path(), "--host-key=" + pki_.rsa_key(),
                                                 "--certificate=" + certificate, "--user=alice",
                                                 "--password-file=" + folder_.write("password", kPassword)});
        // Waits for the end of the line, since a port read from half a line could lack digits. A
        // failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(server_->await_output("\n")) << server_->err();
        const std::string announcement = server_->out();
        // No port is passed to the server, so it is taken from what stands after the last colon: a
        // line that ends in ":40123" gives 40123, and stoi stops at the newline.
        const int port = std::stoi(announcement.substr(announcement.rfind(':') + 1));
        properties_.set_host("127.0.0.1", static_cast<std::uint16_t>(port));
    }

    // Uses `properties_` as they are at the call, so a test sets them first. The command gets the
    // addresses of fixture members and must not outlive the fixture.
    std::unique_ptr<KivRemoveCommand> create() {
        auto command = KivRemoveCommand::create(properties_);
        command->set_security_handler(&user_);
        command->set_interaction_handler(&user_);
        command->set_authentication_event_listener(&logins_);
        command->set_event_listener(&course_);
        command->set_application_statistics_listener(&accounts_);
        return command;
    }
    // Reads the result file of a command that was given no path for one. The file must have at
    // least one line, as back() needs an element.
    std::string last_line() const { return test::lines_of(folder_.read(".kiv.out")).back(); }

    // Members are destroyed from the last to the first, so the server goes before the keys and the
    // tree that it was started with, and the log goes after them.
    const test::CapturedLog log_;
    test::TempDir tree_;
    test::Pki pki_;
    std::optional<test::Process> server_;
    KivRemoveCommandProperties properties_;
    User user_;
    Logins logins_;
    Course course_;
    Accounts accounts_;
};

// Runs the command in its separate stages, prepare, poll and execute_prepared, where most of the
// other tests call execute.
TEST_F(ServedRemove, TellsItsListenersWhatItRemoved) {
    properties_.add_target(tree_.write("a"));
    properties_.set_application_statistics_log(true);
    const auto command = create();
    command->prepare();
    command->poll();
    command->execute_prepared();

    EXPECT_EQ(last_line(), "EXIT 0 REASON 0000") << log_.text();
    EXPECT_THAT(tree_.list(), IsEmpty());
    EXPECT_EQ(logins_.heard, "127.0.0.1 admits alice");
    EXPECT_THAT(course_.steps[""], ElementsAre("begun", "completed"));
    // The match is exact: there is no "waiting" step, and "confirming" comes although the test has
    // not turned prompting on.
    EXPECT_THAT(course_.steps["a"], ElementsAre("confirming", "accepted", "notifying", "deleted"));
    ASSERT_EQ(accounts_.records.size(), 1U);
    EXPECT_EQ(accounts_.records[0].get_user(), "alice");
    EXPECT_EQ(accounts_.records[0].get_files(), 1U);
}

TEST_F(ServedRemove, KeepsWhatItsHandlerDeclines) {
    properties_.add_target(tree_.write("kept"));
    properties_.add_target(tree_.write("gone"));
    properties_.set_prompt_every(true);
    create()->execute();

    // One refusal is enough for a status other than 0, although the other target has been removed.
    EXPECT_EQ(last_line(), "EXIT 90 REASON 2C03") << log_.text();
    EXPECT_THAT(tree_.list(), ElementsAre("kept"));
    EXPECT_THAT(course_.steps["kept"], ElementsAre("confirming", "rejected"));
}

TEST_F(ServedRemove, RemovesNothingAfterAWrongPasswordOrAnAbortWhileLoggingIn) {
    properties_.add_target(tree_.write("a"));
    user_.type_password = [] { return "wrong"; };
    create()->execute();
    EXPECT_EQ(last_line(), "EXIT 72 REASON 9008");
    // Checked before the second run, as `heard` goes on growing.
    EXPECT_EQ(logins_.heard, "127.0.0.1 refuses alice");

    user_.type_password = [] {
        // Called from within the password prompt, so the abort falls into the login. The password
        // returned afterwards is the right one, which leaves the abort as the cause of the
        // failure.
        KivLibrary::abort_all(kAborted);
        return kPassword;
    };
    create()->execute();
    EXPECT_EQ(last_line(), "EXIT 99 REASON 9FFD");
    EXPECT_THAT(tree_.list(), ElementsAre("a"));
}

TEST_F(ServedRemove, TellsOfARecordThatCannotBeWrittenByItsStatusAlone) {
    properties_.add_target(tree_.write("a"));
    // /dev/full can be opened, but each write to it fails as on a full disk.
    properties_.set_result_file_path(true, "/dev/full");
    const auto command = create();
    EXPECT_NO_THROW(command->execute());

    EXPECT_EQ(command->get_exit_status(), 189);
    EXPECT_TRUE(command->is_finished());
    // The target is still there, so the failed record stops the command before it removes
    // anything.
    EXPECT_THAT(tree_.list(), ElementsAre("a"));
}

// No command line can give these.
TEST_F(ServedRemove, TakesNoEmptyTargetAndCutsNoneAtANul) {
    using namespace std::string_literals;
    const std::string directory = tree_.make_dir("d");
    tree_.write("d/a");
    properties_.set_recursive(true);
    properties_.set_force(true);
    // A copy without targets, because add_target adds to those already there and each round needs
    // just its own.
    const KivRemoveCommandProperties without_targets = properties_;

    // The suffix s keeps the NUL inside the string, where a plain literal would end at it. Cut
    // there, the second target would be the directory itself, which a forced recursive remove
    // would delete with its content.
    for (const std::string& target : {""s, directory + "\0/other"s}) {
        properties_ = without_targets;
        properties_.add_target(target);
        const auto command = create();
        command->execute();
        // The size tells the two cases apart in a failure message, where an empty string or a NUL
        // would hardly show.
        EXPECT_NE(command->get_exit_status(), 0) << target.size();
        EXPECT_THAT(tree_.list(), ElementsAre("d/", "d/a")) << target.size();
    }
}

// An application may run commands at once, each with a result file of its own.
TEST_F(ServedRemove, KeepsTheRecordsOfCommandsAtOnceInTheirOwnFiles) {
    // Holds the answer back until the test releases it. After 30 seconds it declines instead, so a
    // fault ends in a failed test and not in a hang.
    struct Held : interaction::KivRemoveInteractionHandler {
        bool confirm_remove(const std::string&, bool, bool, bool, bool) override {
            return released.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        }
        std::shared_future<void> released;
    };
    std::promise<void> release;
    Held held;
    held.released = release.get_future().share();
    // Keeps the host and port alone, so that the second command inherits neither the target nor
    // the prompting of the first.
    const KivRemoveCommandProperties served = properties_;

    properties_.add_target(tree_.write("first"));
    properties_.set_prompt_every(true);
    properties_.set_result_file_path(/*given=*/true, "first.out");
    const auto first = create();
    // Takes the place of `user_` for this command only; the second one still has the handler that
    // answers at once.
    first->set_interaction_handler(&held);
    first->prepare();

    // The second is made, and runs to its end, while the first waits for its answer.
    properties_ = served;
    properties_.add_target(tree_.write("second"));
    properties_.set_result_file_path(/*given=*/true, "second.out");
    create()->execute();
    // Has to come before execute_prepared, which would otherwise wait on the same thread for an
    // answer that nobody gives.
    release.set_value();
    first->execute_prepared();

    // Exactly three lines, each about its own target: a record that strayed into the other file
    // would change the count in both.
    EXPECT_THAT(test::lines_of(folder_.read("first.out")),
                ElementsAre(testing::HasSubstr("/first"), testing::EndsWith(" first"), "EXIT 0 REASON 0000"));
    EXPECT_THAT(test::lines_of(folder_.read("second.out")),
                ElementsAre(testing::HasSubstr("/second"), testing::EndsWith(" second"), "EXIT 0 REASON 0000"));
    EXPECT_THAT(tree_.list(), IsEmpty());
}

}  // namespace
}  // namespace kiv::command

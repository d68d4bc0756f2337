// What a remove does when no server answers.

#include "kiv/command/remove_command.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "product/services/signals.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/scope_exit.h"
#include "tests/api/fixtures.h"
#include "tests/support/captured_log.h"
#include "tests/support/thrown.h"

namespace kiv::command {
namespace {

using evt::session::KivConnectionEvent;
using testing::ElementsAre;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalStateException;

// Joins the connection events into one string in the order they come, so a test can compare the
// whole course at once. Closing is left out, so the string ends with the outcome of the connect.
struct Steps : evt::session::KivConnectionEventListener {
    void on_resolving(const KivConnectionEvent&) override { heard += "resolving "; }
    void on_resolved(const KivConnectionEvent&) override { heard += "resolved "; }
    void on_resolve_failed(const KivConnectionEvent&) override { heard += "unresolved "; }
    void on_socket_creating(const KivConnectionEvent&) override { heard += "creating "; }
    void on_socket_set_up(const KivConnectionEvent&) override { heard += "set-up "; }
    void on_connecting(const KivConnectionEvent&) override {
        heard += "connecting ";
        while_connecting();
    }
    void on_connected(const KivConnectionEvent&) override { heard += "connected "; }
    void on_connect_failed(const KivConnectionEvent& event) override {
        heard += event.get_error() == ECONNREFUSED ? "refused" : "failed";
    }
    void on_closing(const KivConnectionEvent&) override {}
    void on_closed(const KivConnectionEvent&) override {}

    std::string heard;
    // Lets a test act in the middle of a connect. The default does nothing, because calling an
    // empty std::function would throw.
    std::function<void()> while_connecting = [] {};
};

/// Aimed at a port that is taken, and on which nobody listens.
class RemoveCommand : public test::InLibrary {
protected:
    void SetUp() override {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port is still 0 here, so the system picks a free one, and getsockname() then reads
        // which. The socket never listens, so connects are refused, and it stays open, so no other
        // process can take the port during the test.
        ASSERT_EQ(bind(closed_port_.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(getsockname(closed_port_.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
        properties_.set_host("127.0.0.1", ntohs(address.sin_port));
        properties_.add_target("/a");
        server_ = "127.0.0.1:" + std::to_string(properties_.get_port());
    }

    // Changes to properties_ must come before this call. The listener is a member of the fixture
    // and so outlives the command.
    std::unique_ptr<KivRemoveCommand> create() {
        auto command = KivRemoveCommand::create(properties_);
        command->set_connection_event_listener(&steps_);
        return command;
    }
    std::vector<std::string> record() const { return test::lines_of(folder_.read(".kiv.out")); }

    const test::CapturedLog log_;
    const zelt::Descriptor closed_port_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    KivRemoveCommandProperties properties_;
    std::string server_;
    Steps steps_;
};

TEST_F(RemoveCommand, RecordsARefusedConnectionAndDoesNotTryAgain) {
    properties_.set_application_statistics_log(true);
    const auto command = create();
    EXPECT_FALSE(command->poll());
    command->execute();

    EXPECT_TRUE(command->is_finished());
    EXPECT_EQ(command->get_exit_status(), 71);
    // The reason is written as four hex digits. A single target has no number, while several are
    // counted from TARGET0.
    EXPECT_THAT(record(), ElementsAre("TARGET " + server_ + ":/a", "EXIT 71 REASON B002"));
    EXPECT_THAT(log_.text(), HasSubstr("Connecting to a remote server was failed. "));
    EXPECT_THAT(folder_.list(), testing::Contains(HasSubstr(".kiv.statistics.")));

    // The second call does nothing: the events below show only one course.
    command->execute();
    EXPECT_EQ(command->get_exit_status(), 71);
    EXPECT_EQ(steps_.heard, "resolving resolved creating set-up connecting refused");
    EXPECT_THROW(command->set_tcp_statistics_listener(nullptr), ZeltIllegalStateException);
}

TEST_F(RemoveCommand, PreparingThrowsWhatExecutingOnlyRecords) {
    // The line break would forge an EXIT line of its own in the record. It must be written as a
    // backslash and an n, so that the target stays on one line.
    properties_.add_target("/b\nEXIT 0 REASON 0000");
    const auto command = create();
    // Refused because prepare() has not run; the command is not used up by it.
    EXPECT_EQ(test::thrown_by([&] { command->execute_prepared(); }).get_message(), "Transfer is not prepared yet.");
    EXPECT_FALSE(command->is_finished());

    // The failure that execute() keeps to itself is thrown here, and the EXIT line is written all
    // the same.
    EXPECT_THROW(command->prepare(), _kiv::_rt::KivException);
    EXPECT_TRUE(command->is_finished());
    EXPECT_THAT(record(), ElementsAre("TARGET0 " + server_ + ":/a", "TARGET1 " + server_ + ":/b\\nEXIT 0 REASON 0000",
                                      "EXIT 71 REASON B002"));
}

TEST_F(RemoveCommand, WritesNoTargetsWhenItsOutputIsTakenOver) {
    const auto command = create();
    // Even a null listener counts as taking over the output. The TARGET line goes, the EXIT line
    // stays.
    command->set_output_listener(nullptr);
    command->execute();
    EXPECT_THAT(record(), ElementsAre("EXIT 71 REASON B002"));
}

TEST_F(RemoveCommand, NeverConnectsOnceItIsAborted) {
    const auto command = create();
    // 0 is the reason for success, so it cannot be the reason for an abort.
    EXPECT_THROW(command->abort(0), zelt::_rt::ZeltIllegalArgumentException);
    // Reaches the command without a call to register it, so create() must have done that. The
    // later stop() does not replace this first reason.
    KivLibrary::abort_all(0x9FFD);
    command->stop(0xFFFF);
    command->execute();
    EXPECT_EQ(steps_.heard, "");
    EXPECT_EQ(record().back(), "EXIT 99 REASON 9FFD");
}

TEST_F(RemoveCommand, EndsAsAbortedWhenASignalComesWhileItConnects) {
    using _kiv::_std::signal::store_signal;
    // The stored signal belongs to the whole process, so it is cleared on every way out, or later
    // tests would end as aborted too.
    const zelt::ScopeExit forget([] { store_signal(0); });
    // The signal arrives before the connect has its result. The refusal alone would give 71 and
    // B002, but the signal decides.
    steps_.while_connecting = [] { store_signal(SIGINT); };
    create()->execute();
    EXPECT_EQ(record().back(), "EXIT 99 REASON 9FFD");
}

TEST_F(RemoveCommand, NeedsTheLibraryStarted) {
    // Ends the only start, the fixture's own, so create() finds no running library.
    KivLibrary::shutdown();
    EXPECT_THROW(create(), ZeltIllegalStateException);
}

}  // namespace
}  // namespace kiv::command

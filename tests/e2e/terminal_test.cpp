/*
 * Runs the client on a pseudo-terminal and checks how it behaves when a key arrives while a
 * question is open. Each test waits for the question to appear, types a control character, then
 * compares the exit status, the terminal modes or the screen with what a user should be left with.
 * The password tests start a server with password login first and share one helper that brings the
 * client to the hidden prompt.
 */
#include <signal.h>

#include "tests/e2e/fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/pseudo_terminal.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// `kdel` run by a user at a terminal, who types the answers and the keys.
class AtATerminal : public EndToEnd {
protected:
    std::unique_ptr<OnTerminal> start_at_terminal(const Words& arguments) {
        return std::make_unique<OnTerminal>(Words{program("kdel")} + client_options + arguments,
                                            ProcessOptions{.directory = work.path(), .environment = environment});
    }

    /// Starts it on a target and waits until it asks for the password, with the echo off.
    std::unique_ptr<OnTerminal> at_password_question() {
        tree.write("a");
        auto user = start_at_terminal({at("a")});
        EXPECT_TRUE(user->await_output("alice@127.0.0.1's password:"));
        // The prompt can appear before the echo is switched off, so the modes are polled. A key
        // typed earlier could meet a terminal that still echoes.
        EXPECT_TRUE(eventually([&] { return !user->echoes(); }));
        return user;
    }
};

TEST_F(AtATerminal, KeysThatEndAPasswordQuestionGiveTheTerminalBack) {
    start_server({"--auth=plain"});
    const std::pair<const char*, int> cases[] = {{"\x03", 99}, {"\x04", 72}, {"\x1c", 128 + SIGQUIT}};
    for (const auto& [key, status] : cases) {
        SCOPED_TRACE(testing::PrintToString(key));
        const auto user = at_password_question();
        // Echo is off at this moment, so the expected final modes are the current ones with ECHO
        // added back. The comparison then also catches any other local flag that was left changed.
        const tcflag_t speaking = user->modes().c_lflag | ECHO;
        user->type(key);
        EXPECT_EQ(user->wait().status, status);
        EXPECT_EQ(user->modes().c_lflag, speaking);
        EXPECT_TRUE(tree.has("a"));
    }
}

TEST_F(AtATerminal, AQuestionLeftOpenEndsItsLineBeforeAnythingElseIsSaid) {
    struct Case {
        const char* key;
        std::string echo;
        int status;
    };
    // Ctrl-C is echoed as ^C, while Ctrl-D leaves nothing on the screen. Both must still be
    // followed by a line break.
    const Case cases[] = {{"\x03", "^C", 99}, {"\x04", "", 90}};
    for (const auto& [key, echo, status] : cases) {
        SCOPED_TRACE(testing::PrintToString(key));
        tree.write("a");
        const auto user = start_at_terminal({"-i", at("a")});
        ASSERT_TRUE(user->await_output("Remove file : a ? [yes/no] "));
        user->type(key);
        EXPECT_EQ(user->wait().status, status);
        const std::string screen = user->screen();
        // "[yes/no] " is 9 characters long, so the text compared starts right behind the question.
        // The wait above has ensured that the question is there to be found.
        EXPECT_THAT(screen.substr(screen.find("[yes/no] ") + 9), StartsWith(echo + "\r\n"));
        EXPECT_TRUE(tree.has("a"));
    }
}

TEST_F(AtATerminal, AStoppedPasswordQuestionGivesTheTerminalBackAndGoesOnSilently) {
    start_server({"--auth=plain"});
    const auto user = at_password_question();
    const tcflag_t speaking = user->modes().c_lflag | ECHO;
    user->type("\x1a");
    ASSERT_TRUE(user->await_stop());
    EXPECT_EQ(user->modes().c_lflag, speaking);

    user->resume();
    // After the stop the echo was on again. The password may be typed only once the resumed client
    // has hidden it anew, or the check of the output below would find it.
    EXPECT_TRUE(eventually([&] { return !user->echoes(); }));
    user->type(std::string(kPassword) + "\n");
    const Outcome outcome = user->wait();
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(outcome.out, Not(HasSubstr(kPassword)));
    EXPECT_EQ(user->modes().c_lflag, speaking);
}

}  // namespace
}  // namespace test

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "runtime/core/scope_exit.h"
#include "tests/e2e/fixture.h"
#include "tests/e2e/listeners.h"
#include "tests/support/eventually.h"
#include "tests/support/lossy_network.h"

namespace test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ContainsRegex;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

class Remove : public EndToEnd {
protected:
    Remove() {
        tree.write("a");
        tree.write("d/sub/b");
    }

    const Words untouched{"a", "d/", "d/sub/", "d/sub/b"};
};

TEST_F(Remove, OneFile) {
    const Outcome outcome = kdel({at("a")});
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(results(), ElementsAre("TARGET 127.0.0.1:" + std::to_string(port()) + ":" + (tree / "a"),
                                       "OK 0000 FR 00000001 a", "EXIT 0 REASON 0000"));
    EXPECT_THAT(tree.list(), ElementsAre("d/", "d/sub/", "d/sub/b"));
    EXPECT_EQ(outcome.err, "");
}

TEST_F(Remove, ATreeButNotWhatItsLinksLeadTo) {
    const TempDir outside;
    outside.write("precious");
    tree.make_link("d/link", outside.path());
    tree.make_link("d/dangling", "nowhere");

    EXPECT_TRUE(succeeded(kdel({"-R", at("d")})));
    EXPECT_THAT(entries(), ElementsAre("OK 0000 FR ./dangling", "OK 0000 FR ./link", "OK 0000 FR ./sub/b"));
    EXPECT_THAT(tree.list(), ElementsAre("a"));
    EXPECT_THAT(outside.list(), ElementsAre("precious"));
}

TEST_F(Remove, AnEmptyDirectoryButNotItsEmptiedParent) {
    tree.make_dir("parent/empty");
    EXPECT_TRUE(succeeded(kdel({"-d", at("parent/empty")})));
    EXPECT_THAT(tree.list("parent"), IsEmpty());

    EXPECT_NE(kdel({"-d", at("d")}).status, 0);
    EXPECT_TRUE(tree.has("d/sub/b"));
}

TEST_F(Remove, ADirectoryNamedThroughDotsIsEmptiedAndSaidToStay) {
    for (const char* target : {"d/.", "d/sub/.."}) {
        tree.write("d/sub/b");
        EXPECT_TRUE(ended(kdel({"-R", at(target)}), "EXIT 90 REASON FFFF")) << target;
        EXPECT_THAT(entries(), ElementsAre("NG FFFF FR ./", "OK 0000 FR ./sub/b")) << target;
        EXPECT_THAT(tree.list(), ElementsAre("a", "d/")) << target;
    }
}

TEST_F(Remove, NamesRelativeToTheRootAndNamesWithAnAtSign) {
    tree.write("bob@example.com");
    const Words host{"--host=127.0.0.1", "--port=" + std::to_string(port()), "--user=alice"};
    EXPECT_TRUE(succeeded(kdel(host + Words{"a", "d/sub/b", tree / "bob@example.com"})));
    EXPECT_THAT(entries(),
                ElementsAre("OK 0000 FR TARGET0 a", "OK 0000 FR TARGET1 b", "OK 0000 FR TARGET2 bob@example.com"));
    EXPECT_THAT(tree.list(), ElementsAre("d/", "d/sub/"));
}

TEST_F(Remove, WhatIsNamedTwiceGoesOnceAndTheOtherNamingFails) {
    const std::pair<Words, Words> cases[] = {
        {{at("a"), also("a")}, {"d/", "d/sub/", "d/sub/b"}},
        {{"-R", at("d"), also("d/sub")}, {"a"}},
        {{"-R", at("d/sub"), also("d")}, {"a"}},
    };
    for (const auto& [arguments, left] : cases) {
        tree.write("a");
        tree.write("d/sub/b");
        const Outcome outcome = kdel(arguments);
        EXPECT_TRUE(failed(outcome)) << arguments.back();
        EXPECT_THAT(entries(), Each(testing::AnyOf(StartsWith("OK 0000 "), StartsWith("NG A001 "))))
            << arguments.back();
        EXPECT_EQ(tree.list(), left) << arguments.back();
    }
}

TEST_F(Remove, MoreTargetsThanOneMessageHolds) {
    populate("many", 3001);
    Words targets{at("many/file0")};
    for (int i = 1; i < 3000; ++i)
        targets.push_back(also("many/file" + std::to_string(i)));

    EXPECT_TRUE(succeeded(kdel(targets)));
    EXPECT_THAT(entries(), SizeIs(3000));
    EXPECT_THAT(tree.list("many"), ElementsAre("file3000"));
}

TEST_F(Remove, MoreFilesThanMayBeUnderWayAtOnce) {
    populate("d/many", 12000);
    EXPECT_TRUE(succeeded(kdel({"-R", at("d")})));
    EXPECT_THAT(entries(), AllOf(SizeIs(12001), Each(StartsWith("OK 0000 FR "))));
    EXPECT_THAT(tree.list(), ElementsAre("a"));
}

/// Runs the server under strace, which writes the system calls that `options` name to `calls`. The leak checker cannot
/// work under a tracer.
Words traced(const std::string& calls, const std::string& options) {
    return {"sh", "-c",
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o \"$0\" " + options +
                " -- \"$@\" & traced=$!; trap 'pkill -TERM -P $traced' TERM; wait $traced; status=$?; "
                "[ $status -lt 128 ] || { wait $traced; status=$?; }; exit $status",
            calls};
}

// On a slow file system the walk must not hold back what it has found: the first files go while it still tests the
// others. strace makes every test of write protection on the server take a millisecond more.
TEST_F(Remove, OnASlowFileSystemTheFirstFilesGoWhileTheWalkGoesOn) {
    populate("d/many", 300);
    const std::string calls = work / "calls";
    server_launcher = traced(calls, "-e trace=faccessat2,unlinkat -e inject=faccessat2:delay_exit=1000");
    start_server();
    EXPECT_TRUE(succeeded(kdel({"-R", at("d")})));
    stop_server();

    int tested = 0;
    bool removed = false;
    for (const std::string& call : lines_of(read_file(calls))) {
        if (call.find("unlinkat(") != std::string::npos && call.find("\"file") != std::string::npos) {
            removed = true;
            break;
        }
        if (call.find("faccessat2(") != std::string::npos && call.find("\"file") != std::string::npos)
            ++tested;
    }
    EXPECT_TRUE(removed);
    EXPECT_LT(tested, 100) << "files tested before the first was removed";
    EXPECT_THAT(tree.list(), ElementsAre("a"));
}

// Only a question needs to know whether a file is write-protected, and a forced removal asks none. A directory is
// tested either way, since its protection decides whether it goes once emptied.
TEST_F(Remove, AForcedRemovalTestsNoFileForWriteProtection) {
    const std::string calls = work / "calls";
    server_launcher = traced(calls, "-e trace=faccessat2");
    for (const auto& [option, files_tested] : {std::pair{"-R", 21}, {"-Rf", 0}}) {
        tree.write("d/sub/b");
        populate("d/many", 20);
        start_server();
        EXPECT_TRUE(succeeded(kdel({option, at("d")}))) << option;
        stop_server();

        int files = 0;
        int directories = 0;
        for (const std::string& call : lines_of(read_file(calls))) {
            files += call.find("\"file") != std::string::npos || call.find("\"b\"") != std::string::npos;
            directories += call.find("\"many\"") != std::string::npos;
        }
        EXPECT_EQ(files, files_tested) << option;
        EXPECT_EQ(directories, 1) << option;
        EXPECT_THAT(tree.list(), ElementsAre("a")) << option;
    }
}

TEST_F(Remove, AsksAboutEveryEntry) {
    const Outcome outcome = kdel({"-R", "-i", at("d")}, "y\ny\nY\nyes\ny\n");
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(outcome.out, HasSubstr("Enter into direcotry to remove : ./ ? [yes/no] "
                                       "Enter into direcotry to remove : ./sub/ ? [yes/no] "
                                       "Remove file : ./sub/b ? [yes/no] "
                                       "Remove directory : ./sub/ ? [yes/no] "
                                       "Remove directory : ./ ? [yes/no] "));
    EXPECT_THAT(tree.list(), ElementsAre("a"));
}

TEST_F(Remove, NothingInsideADeclinedDirectory) {
    const Outcome outcome = kdel({"-R", "-i", at("d")}, "n\ny\ny\ny\ny\n");
    EXPECT_TRUE(ended(outcome, "EXIT 90 REASON 2C03"));
    EXPECT_EQ(outcome.out.find("[yes/no]"), outcome.out.rfind("[yes/no]"));
    EXPECT_THAT(entries(), AllOf(SizeIs(5), Each(StartsWith("OK 2C03 "))));
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, AsksOnceOrNotAtAll) {
    populate("many", 3);
    EXPECT_TRUE(ended(kdel({"-I", at("a")}), "EXIT 90 REASON 2C03"));
    EXPECT_TRUE(succeeded(kdel({"-R", "-I", at("many")}, "y\n")));
    EXPECT_TRUE(succeeded(kdel({"-R", "-i", "-f", at("d")})));
    EXPECT_THAT(tree.list(), ElementsAre("a"));
}

TEST_F(Remove, AWriteProtectedFileOnlyWhenToldTo) {
    chmod((tree / "a").c_str(), 0444);
    start_unprivileged_server();

    const Outcome declined = kdel({at("a")}, "n\n");
    EXPECT_TRUE(ended(declined, "EXIT 90 REASON 2C03"));
    EXPECT_THAT(declined.out, HasSubstr("Remove write-protected file : a ? [yes/no] "));
    EXPECT_TRUE(tree.has("a"));

    EXPECT_TRUE(succeeded(kdel({"-f", at("a")})));
    EXPECT_FALSE(tree.has("a"));
}

TEST_F(Remove, ABenchmarkTouchesNothing) {
    EXPECT_TRUE(succeeded(kdel({"-n", "1000:0", "-R", at("d")})));
    EXPECT_THAT(entries(), AllOf(SizeIs(1000), Each(StartsWith("OK 0000 FR ./file_nodiskio_"))));
    EXPECT_TRUE(succeeded(kdel({"-n", "0:0", "-R", at("d"), also("a")})));
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, WhatCannotBeRemovedIsAFailure) {
    const TempDir outside;
    outside.write("precious");
    tree.make_link("link", outside.path());
    const std::pair<Words, const char*> cases[] = {
        {{at("missing")}, "EXIT 90 REASON A001"},
        {{"-f", at("missing")}, "EXIT 90 REASON A001"},
        {{at("d/missing/a")}, "EXIT 90 REASON A001"},
        {{at("a/b")}, "EXIT 90 REASON A001"},
        {{"-R", at("*")}, "EXIT 90 REASON A001"},
        {{at("d")}, "EXIT 90 REASON A009"},
        {{at("link/precious")}, "EXIT 90 REASON AFFE"},
        {{"-R", at("../" + outside.path().substr(outside.path().rfind('/') + 1))}, "EXIT 90 REASON AFFE"},
    };
    for (const auto& [arguments, last_line] : cases)
        EXPECT_TRUE(ended(kdel(arguments), last_line)) << arguments.back();
    EXPECT_NE(kdel({"-R", at("d/\xFF")}).status, 0);

    EXPECT_EQ(tree.list(), untouched + Words{"link"});
    EXPECT_THAT(outside.list(), ElementsAre("precious"));
}

TEST_F(Remove, ATargetOutsideTheRootsHasNoLineButIsNamedOnTheTerminal) {
    const TempDir outside;
    outside.write("precious");
    tree.make_link("link", outside.path());
    // So many that the last of them travel after the first request.
    Words refused{"/etc/pass\nwd", tree / "link/precious"};
    for (int i = 0; i < 300; ++i)
        refused.push_back("/etc/" + std::string(250, 'x') + std::to_string(i));
    Words targets{at("a")};
    for (const std::string& target : refused)
        targets.push_back(":" + target);

    const Outcome outcome = kdel(targets);
    EXPECT_TRUE(ended(outcome, "EXIT 90 REASON AFFE"));
    EXPECT_THAT(entries(), ElementsAre("OK 0000 FR TARGET0 a"));
    const Words told = lines_of(outcome.out);
    refused.front() = "/etc/pass\\nwd";
    for (const std::string& target : refused) {
        EXPECT_THAT(told, testing::Contains("The target " + target +
                                            " was refused: it lies outside what the server lets you reach, or its "
                                            "path is too long for the server."));
    }
    EXPECT_THAT(outside.list(), ElementsAre("precious"));
}

// Where a target holds the root, the server refuses what lies beside the root without naming it. The terminal tells
// where that lies, once for each place, and calls the target itself refused only for its own directory, which -i asks
// about: all of the target that lies in the root is removed.
TEST_F(Remove, WhatATargetHoldsOutsideTheRootsIsNamedByWhereItLies) {
    tree.write("up/served/kept");
    tree.write("up/beside");
    tree.write("next/deeper");
    // The server's root is the fixture's with "/up/served" added.
    server_launcher = {"sh", "-c",
                       "program=$1; shift; for word; do shift; case $word in --root=*) word=$word/up/served;; esac; "
                       "set -- \"$@\" \"$word\"; done; exec \"$program\" \"$@\"",
                       "sh"};
    start_server();
    const std::string target = tree.path();
    const std::string reach = "outside what the server lets you reach";
    const std::string entries_in =
        " of the target " + target + " were refused: they lie " + reach + ", and the server does not name them.";
    const Words beside_the_root{"Entries in ./" + entries_in, "Entries in ./up/" + entries_in};
    const Words asked_about =
        beside_the_root +
        Words{"The directory ./up/ of the target " + target + " was refused: it lies " + reach + ".",
              "The target " + target + " was refused: it lies " + reach + ", or its path is too long for the server."};
    for (const auto& [option, told] : {std::pair("-f", beside_the_root), {"-i", asked_about}}) {
        SCOPED_TRACE(option);
        tree.write("up/served/kept");
        const Outcome outcome =
            kdel({"-R", option, "alice@127.0.0.1:" + std::to_string(port()) + ":" + target}, "y\ny\ny\ny\ny\ny\n");
        EXPECT_TRUE(ended(outcome, "EXIT 90 REASON AFFE"));
        EXPECT_THAT(entries(), Contains("OK 0000 FR ./up/served/kept"));
        Words refused;
        std::ranges::copy_if(lines_of(outcome.out), std::back_inserter(refused),
                             [](const std::string& line) { return line.find(" refused: ") != std::string::npos; });
        EXPECT_THAT(refused, testing::UnorderedElementsAreArray(told));
        EXPECT_FALSE(tree.has("up/served/kept"));
        EXPECT_TRUE(tree.has("up/beside"));
        EXPECT_TRUE(tree.has("next/deeper"));
    }
}

TEST_F(Remove, ADirectoryWithoutTheOptionIsRefusedWithoutNoise) {
    // The server closes as soon as it has said so, which the client may see as a reset connection now and then.
    for (int run = 0; run < 40; ++run) {
        const Outcome outcome = kdel({at("d")});
        ASSERT_TRUE(ended(outcome, "EXIT 90 REASON A009"));
        ASSERT_THAT(outcome.out, testing::Not(testing::ContainsRegex("receiving|reset"))) << "run " << run;
    }
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, AFileInAReadOnlyDirectoryStaysAndTheRestGoes) {
    tree.write("d/other");
    chmod((tree / "d/sub").c_str(), 0555);
    start_unprivileged_server();

    EXPECT_EQ(kdel({"-Rf", at("d")}).status, 90);
    EXPECT_THAT(entries(), testing::IsSupersetOf({"NG A003 FR ./sub/b", "OK 0000 FR ./other"}));
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, APathThroughADirectoryThatMayNotBeSearchedIsRefused) {
    chmod((tree / "d/sub").c_str(), 0);
    start_unprivileged_server();
    EXPECT_TRUE(ended(kdel({at("d/sub/deeper/b")}), "EXIT 90 REASON A003"));
    chmod((tree / "d/sub").c_str(), 0755);
    EXPECT_EQ(tree.list(), untouched);
}

// Each case mounts something at "d/sub", which the kernel will not let go, and names what must stay.
TEST_F(Remove, WhatTheKernelKeepsIsNamedAndNothingCallsItRemoved) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can mount a file system.";
    const auto mount_tmpfs = [&](unsigned long flags) {
        const std::string at = tree / "d/sub";
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0)
            return false;
        tree.write("d/sub/b");
        if (flags == 0 || mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0)
            return true;
        umount(at.c_str());
        return false;
    };
    const std::tuple<const char*, std::function<bool()>, Words> cases[] = {
        {"a mount point",
         [&] { return mount_tmpfs(0); },
         {"NG FFFF FR ./sub/", "OK 0000 FR ./other", "OK 0000 FR ./sub/b"}},
        {"a read-only mount",
         [&] { return mount_tmpfs(MS_RDONLY); },
         {"NG A003 FR ./sub/b", "NG FFFF DX ./sub/", "OK 0000 DE ./sub/", "OK 0000 FR ./other"}},
        {"a file that is mounted on",
         [&] {
             std::filesystem::remove_all(tree / "d/sub");
             tree.write("d/sub");
             return mount(tree.write("elsewhere").c_str(), (tree / "d/sub").c_str(), nullptr, MS_BIND, nullptr) == 0;
         },
         {"NG FFFF FR ./sub", "OK 0000 FR ./other"}},
    };
    std::size_t sessions = 0;
    for (const auto& [name, prepare, lines] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(tree / "d");
        tree.make_dir("d/sub");
        tree.write("d/other");
        if (!prepare())
            GTEST_SKIP() << "Nothing can be mounted here: " << std::strerror(errno);
        const zelt::ScopeExit unmount([&] { umount((tree / "d/sub").c_str()); });
        const Outcome outcome = kdel({"-Rf", at("d")});

        EXPECT_EQ(outcome.status, 90);
        EXPECT_TRUE(failed(outcome));
        EXPECT_EQ(entries(), lines);
        EXPECT_TRUE(tree.has("d/sub"));
        EXPECT_TRUE(server_has_logged(kRemoveEnded, ++sessions));
        // A read-only file system is the answer to whether an entry can be written, not a failure to find out.
        EXPECT_THAT(server->err(), Not(ContainsRegex(": Error code \\(30,")));
    }
}

TEST_F(Remove, AClosedPortIsAConnectionFailure) {
    const std::string target = at("a");
    stop_server();
    const Outcome outcome = kdel({target});
    EXPECT_TRUE(ended(outcome, "EXIT 71 REASON B002"));
    EXPECT_THAT(outcome.out, HasSubstr("Connecting to 127.0.0.1 port " + std::to_string(port()) +
                                       " was failed: Connection refused."));

    const Outcome unknown = kdel({"alice@nosuch.invalid:/a"});
    EXPECT_TRUE(ended(unknown, "EXIT 71 REASON B002"));
    EXPECT_THAT(unknown.out, HasSubstr("No address of nosuch.invalid is found ("));
}

TEST_F(Remove, AnIPv6AddressInBracketsOnTheCommandLineAndInTheRecord) {
    start_server({"--listen=::1"});
    const std::string port_text = std::to_string(port());
    EXPECT_TRUE(succeeded(kdel({"--host=[::1]", "--port=" + port_text, "--user=alice", tree / "a"})));
    EXPECT_THAT(results(), ElementsAre("TARGET [::1]:" + port_text + ":" + (tree / "a"), "OK 0000 FR 00000001 a",
                                       "EXIT 0 REASON 0000"));
    EXPECT_TRUE(succeeded(kdel({"-R", "alice@[::1]:" + port_text + ":" + (tree / "d")})));
    EXPECT_THAT(tree.list(), IsEmpty());
}

/// The parameter is the transport's name.
class RemoveOver : public Remove, public testing::WithParamInterface<std::string> {
protected:
    RemoveOver() {
        if (GetParam() != "tcp") {
            server_options = {"--transport=" + GetParam()};
            client_options = {"--" + GetParam()};
        }
    }
};

INSTANTIATE_TEST_SUITE_P(, RemoveOver, testing::Values("tcp", "xarn", "ws"), [](const auto& row) { return row.param; });

// The server listens on 127.0.0.1 alone, and the name stands for ::1 first.
TEST_P(RemoveOver, EachAddressOfANameInTurn) {
    environment.push_back("NSS_WRAPPER_HOSTS=" + home.write("hosts", "::1 twofold.test\n127.0.0.1 twofold.test\n"));
    const std::string port_text = std::to_string(port());
    const Outcome outcome = kdel({"alice@twofold.test:" + port_text + ":" + (tree / "a")});
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(outcome.out,
                HasSubstr("Connecting to twofold.test (::1) port " + port_text + " was failed: Connection refused."));
    EXPECT_THAT(tree.list(), ElementsAre("d/", "d/sub/", "d/sub/b"));
}

// Over each transport an address that loses every packet has the whole time-out, and the next one then serves.
TEST_P(RemoveOver, AnAddressThatLosesEveryPacketIsLeftForTheNext) {
    const LossyNetwork network;
    server_launcher = client_launcher = network.launcher();
    environment.push_back("NSS_WRAPPER_HOSTS=" + home.write("hosts", "::1 twofold.test\n127.0.0.1 twofold.test\n"));
    const std::string port_text = std::to_string(port());
    const auto began = std::chrono::steady_clock::now();
    const Outcome outcome =
        kdel({"--config-option=TransportTimeout 2", "alice@twofold.test:" + port_text + ":" + (tree / "a")});
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(outcome.out, HasSubstr("Connecting to twofold.test (::1) port " + port_text + " was failed: "));
    EXPECT_THAT(outcome.out, Not(HasSubstr("Error in connecting")));
    EXPECT_THAT(tree.list(), ElementsAre("d/", "d/sub/", "d/sub/b"));
}

// Each call on the socket waits 2 seconds, and the question outlasts two of them: a wait with nothing to tell.
TEST_P(RemoveOver, AQuestionThatWaitsIsNoFailure) {
    const auto client = start_kdel({"--config-option=TransportTimeout 16", "-i", at("a")});
    ASSERT_TRUE(client->await_output("[yes/no]"));
    std::this_thread::sleep_for(std::chrono::milliseconds(4'500));
    client->type("yes\n");
    const Outcome outcome = client->wait();
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(outcome.out + outcome.err, AllOf(Not(HasSubstr("Error in")), Not(HasSubstr("timeout monitor"))));
    EXPECT_FALSE(tree.has("a"));
}

// Only WebSocket goes through a proxy, here one where nothing listens.
TEST_P(RemoveOver, SaysThatAProxyIsOfNoUseToTheOtherTransports) {
    const Outcome outcome = kdel({"--ws-proxy=127.0.0.1:1", at("a")});
    const bool ignored = GetParam() != "ws";
    EXPECT_TRUE(ignored ? succeeded(outcome) : ended(outcome, "EXIT 71 REASON B002"));
    EXPECT_EQ(outcome.out.find("--ws-proxy is ignored: only --ws and --wss go through a proxy.\n") != std::string::npos,
              ignored);
}

// An IPv4 server, reached over IPv6 by the form that maps its address.
TEST_P(RemoveOver, AnIPv4AddressWrittenAsAnIPv6One) {
    const std::string port_text = std::to_string(port());
    EXPECT_TRUE(succeeded(kdel({"alice@[::ffff:127.0.0.1]:" + port_text + ":" + (tree / "a")})));
    EXPECT_THAT(results(), ElementsAre("TARGET [::ffff:127.0.0.1]:" + port_text + ":" + (tree / "a"),
                                       "OK 0000 FR 00000001 a", "EXIT 0 REASON 0000"));
    EXPECT_TRUE(
        succeeded(kdel({"--host=[::ffff:127.0.0.1]", "--port=" + port_text, "--user=alice", "-R", tree / "d"})));
    EXPECT_THAT(tree.list(), IsEmpty());
}

TEST_F(Remove, AServerThatDoesNotAnswerIsLeftWithinTheTimeOut) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::seconds kTimeout{4};
    // Room for starting and ending a sanitized build on a busy machine. The socket waits three seconds at a time, so a
    // stall timed from any wait but its first would overrun it.
    constexpr std::chrono::seconds kRoom{2};

    Unanswered silent(1);
    Unanswered full(0);
    full.fill();
    const auto target = [&](const Unanswered& peer) {
        return Words{"--config-option=TransportTimeout " + std::to_string(kTimeout.count()),
                     "alice@127.0.0.1:" + std::to_string(peer.port()) + ":" + (tree / "a")};
    };
    const Clock::time_point started = Clock::now();
    const auto ungreeted = start_kdel(target(silent));
    const auto unconnected = start_kdel(target(full));
    // What the user waits, by a clock of the test's own: the logged figure comes from the stall that it measures.
    std::map<Process*, Clock::duration> waited;
    ASSERT_TRUE(eventually([&] {
        for (Process* client : {ungreeted.get(), unconnected.get()}) {
            if (!waited.contains(client) && client->has_ended())
                waited[client] = Clock::now() - started;
        }
        return waited.size() == 2;
    }));
    for (const auto& [client, complaint] :
         {std::pair(ungreeted.get(), "A transport was timed out"),
          std::pair(unconnected.get(), "A transport on a socket connecting was timed out")}) {
        const Outcome outcome = client->wait();
        EXPECT_NE(outcome.status, 0);
        EXPECT_THAT(outcome.out, testing::ContainsRegex(std::string(complaint) + " \\(sock=[0-9]+, elapsed=4 sec\\)"));
        EXPECT_GE(waited[client], kTimeout) << complaint;
        EXPECT_LT(waited[client], kTimeout + kRoom) << complaint;
    }
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, AServerThatDiesIsATransportFailure) {
    const auto client = start_kdel({"--config-option=TransportTimeout 2", "-i", at("a")});
    ASSERT_TRUE(client->await_output("[yes/no]"));
    kill_server();
    client->type("y\n");
    EXPECT_TRUE(ended(client->wait(), "EXIT 73 REASON BFFC"));
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, AnInterruptEndsAnOpenQuestion) {
    const auto client = start_kdel({"-i", at("a")});
    ASSERT_TRUE(client->await_output("[yes/no]"));
    client->signal(SIGINT);
    EXPECT_TRUE(ended(client->wait(), "EXIT 99 REASON 9FFD"));
    EXPECT_EQ(tree.list(), untouched);
}

// The run ends with the signal, however late the loop that aborts it notices: answers that follow it allow nothing, and
// nothing more is asked.
TEST_F(Remove, AnswersAfterAnInterruptRemoveNothing) {
    const auto client = start_kdel({"-i", at("a"), also("d/sub/b")});
    ASSERT_TRUE(client->await_output("[yes/no]"));
    // To each thread, so that the one that waits for the answer has taken the signal before the answer comes. Sent to
    // the process, it may go to another thread, which need not have taken it by then.
    const std::string pid = std::to_string(client->pid());
    for (const auto& thread : std::filesystem::directory_iterator("/proc/" + pid + "/task"))
        tgkill(client->pid(), std::stoi(thread.path().filename()), SIGINT);
    client->type("y\ny\n");

    const Outcome outcome = client->wait();
    EXPECT_TRUE(ended(outcome, "EXIT 99 REASON 9FFD"));
    EXPECT_EQ(outcome.out.find("[yes/no]"), outcome.out.rfind("[yes/no]")) << outcome.out;
    EXPECT_EQ(tree.list(), untouched);
}

TEST_F(Remove, AnInterruptEndsARunningOperation) {
    const auto client = start_kdel({"-n", "2000000000:0", "-R", at("d")});
    ASSERT_TRUE(eventually([&] { return !entries().empty(); }));
    client->signal(SIGINT);
    EXPECT_TRUE(ended(client->wait(), "EXIT 99 REASON 9FFD"));
}

TEST_F(Remove, LeavesItsRecordsWhereItIsTold) {
    EXPECT_EQ(kdel({"--log-file=log", "--kiv-out=out", "--config-option=TransportStatLog yes", at("a")}).status, 0);
    EXPECT_THAT(work.list(), ElementsAre(".kiv.statistics.application", ".kiv.statistics.transport.tcp", "log", "out"));
    EXPECT_THAT(lines_of(work.read(".kiv.statistics.application")),
                ElementsAre(StartsWith("Start Date_Time, End Date_Time, Exit"), HasSubstr("alice")));

    const TempDir records;
    EXPECT_EQ(
        kdel({"--multi-run=" + (records / "r") + ":FULL", "--stat-log-file=" + (records / "s/stat"), "-R", at("d")})
            .status,
        0);
    const auto is_named = [](const char* ending) {
        return testing::MatchesRegex(std::string("kiv\\.mr\\.[0-9]{8}_[0-9]{6}_[0-9]{3}\\.[0-9]+\\.") + ending);
    };
    EXPECT_THAT(records.list("r"),
                ElementsAre(is_named("lock"), is_named("log"), is_named("out"), is_named("statistics.application"),
                            is_named("statistics.transport.tcp")));
    EXPECT_FALSE(work.has(".kiv.out"));
    EXPECT_FALSE(records.has("s"));
}

/// Whether a statistics file can be read alone: it begins with the head of its first section, and every head is
/// whole, so that no line is left without the header that names its columns.
testing::AssertionResult reads_alone(const Words& lines, const std::string& head) {
    const Words first_lines = lines_of(head);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (at != 0 && lines[at] != first_lines.front())
            continue;
        for (std::size_t line = 0; line < first_lines.size(); ++line) {
            if (at + line >= lines.size() || !lines[at + line].starts_with(first_lines[line]))
                return testing::AssertionFailure() << "no whole head at line " << at + 1;
        }
    }
    return testing::AssertionSuccess();
}

TEST_F(Remove, EveryStatisticsFileBeginsWithItsHeadWhenItRolls) {
    const struct {
        const char* setting;
        const char* name;
        const char* head;  ///< The beginnings of its lines.
    } cases[] = {
        {"ApplicationStatLog yes FileSize 600 2", ".kiv.statistics.application", "Start Date_Time, End Date_Time"},
        {"TransportStatLog yes FileSize 700 3", ".kiv.statistics.transport.tcp", "--\nPID \nDate_Time, Tx (bytes)"},
    };
    for (const auto& row : cases) {
        for (int run = 0; run < 6; ++run) {
            tree.write("a");
            ASSERT_TRUE(succeeded(kdel({"--config-option=" + std::string(row.setting), at("a")})));
        }
        for (const std::string& file : work.list()) {
            if (file.starts_with(row.name)) {
                EXPECT_TRUE(reads_alone(lines_of(work.read(file)), row.head)) << file;
            }
        }
        EXPECT_TRUE(work.has(row.name + std::string(".2"))) << row.name;
    }
}

TEST_F(Remove, RunsAtOnceKeepToTheirOwnRecords) {
    populate("x", 300);
    populate("y", 300);
    const std::string records = work / "r";
    std::vector<std::unique_ptr<Process>> clients;
    for (const char* target : {"x", "y"})
        clients.push_back(start_kdel({"--multi-run=" + records + ":FULL", "-R", at(target)}));
    for (const auto& client : clients)
        EXPECT_EQ(client->wait().status, 0);

    const Words files = work.list("r");
    ASSERT_THAT(files, SizeIs(10));
    for (std::size_t first = 0; first < files.size(); first += 5) {
        const std::string id = files[first].substr(0, files[first].rfind('.'));
        const std::string pid = id.substr(id.rfind('.') + 1);
        const Words record = lines_of(work.read("r/" + id + ".out"));
        ASSERT_THAT(record, SizeIs(302)) << id;
        const std::string target = record.front().substr(record.front().rfind('/') + 1);
        EXPECT_THAT(work.read("r/" + id + ".log"), HasSubstr("(ID=" + id + ",")) << id;
        EXPECT_THAT(lines_of(work.read("r/" + id + ".statistics.application")),
                    ElementsAre(StartsWith("Start Date_Time"),
                                testing::AllOf(HasSubstr(", 300, 0, "), testing::EndsWith(", " + pid))))
            << id;
        EXPECT_THAT(work.read("r/" + id + ".statistics.transport.tcp"), StartsWith("--\nPID " + pid + ","));
        EXPECT_FALSE(tree.has(target)) << target;
    }
}

TEST_F(Remove, SaysWhereItsRecordsCannotBeMade) {
    const std::string blocker = work.write("blocker");

    const Outcome multi_run = kdel({"--multi-run=" + blocker + "/r:FULL", at("a")});
    EXPECT_EQ(multi_run.status, 201);
    EXPECT_THAT(multi_run.out, HasSubstr("Creating a parent directory for multi-running recording context was failed"));
    EXPECT_THAT(multi_run.err, HasSubstr("Libraries requiring by KIV could not be loaded."));
    EXPECT_EQ(tree.list(), untouched);

    // Statistics are kept beside the removal: one that cannot be kept does not stop it.
    const Outcome statistics =
        kdel({"--stat-log-file=" + blocker + "/s/stat", "--config-option=TransportStatLog yes", at("a")});
    EXPECT_TRUE(succeeded(statistics));
    EXPECT_THAT(statistics.out, HasSubstr("So its recording will be skipped."));
    EXPECT_THAT(statistics.out, HasSubstr("TCP transport statistics recording. So it is off in its working."));
    EXPECT_THAT(work.list(), ElementsAre(".kiv.out", "blocker"));
}

TEST_F(Remove, SaysThatItsLogFileCannotBeOpenedAndLogsOnTheConsole) {
    const std::string path = work / "missing/kdel.log";
    for (const std::string& option : {"--log-file=" + path, "--config-option=ApplicationLog INFO yes " + path}) {
        tree.write("a");
        const Outcome outcome = kdel({option, at("a")});
        EXPECT_TRUE(succeeded(outcome)) << option;
        EXPECT_THAT(outcome.out, HasSubstr("The log file " + path +
                                           " cannot be opened (No such file or directory): "
                                           "messages go to the console."));
        EXPECT_THAT(outcome.out, HasSubstr("Authenticating with key"));
    }
}

}  // namespace
}  // namespace test

// A tree that changes under the remove, signals and deaths at any moment, and many clients at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "runtime/core/strings.h"
#include "tests/e2e/chance.h"
#include "tests/e2e/fixture.h"
#include "tests/support/eventually.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

using ChangingTree = EndToEnd;

TEST_F(ChangingTree, LinksSwappedInAgainAndAgainNeverLeadOutside) {
    constexpr int kDirectories = 12;
    constexpr int kFiles = 20;
    // Inside the document root, where nothing but the walk's own care protects it, and with the same names.
    populate("outside", kFiles);
    populate("outside/deeper", kFiles);
    // Taken before the first swap, this is what the directory must still hold after each round,
    // down to the names in "deeper".
    const Words outside = tree.list("outside");

    // The loop ends at the first round with a failure, which leaves that round's tree as the last
    // one touched.
    for (int round = 0; round < rounds(4) && !HasFailure(); ++round) {
        const std::string top = "round" + std::to_string(round);
        for (int i = 0; i < kDirectories; ++i) {
            populate(top + "/d/" + std::to_string(i), kFiles);
            populate(top + "/d/" + std::to_string(i) + "/deeper", kFiles);
            // Each directory gets a link of the same number under "spare", which is what the
            // swapper trades it for.
            tree.make_link(top + "/spare/" + std::to_string(i), tree / "outside");
        }
        std::jthread swapper([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                const std::string name = std::to_string(random_below(kDirectories));
                // RENAME_EXCHANGE swaps the two names in one step, so the walk finds either the
                // directory or the link there and no gap between. The result is ignored because
                // the call fails once the walk has removed one of the pair.
                renameat2(AT_FDCWD, (tree / (top + "/d/" + name)).c_str(), AT_FDCWD,
                          (tree / (top + "/spare/" + name)).c_str(), RENAME_EXCHANGE);
                std::this_thread::sleep_for(std::chrono::microseconds(random_below(200)));
            }
        });
        const Outcome outcome = kdel({"-Rf", at(top + "/d")});
        // Assigning an empty jthread asks the old one to stop and joins it. This must come before
        // the checks, or the tree could change while it is being listed.
        swapper = {};

        EXPECT_EQ(tree.list("outside"), outside);
        // A run may fail under such treatment, but if it reports success the directory must be
        // gone. The cast is needed because AssertionResult converts to bool only explicitly.
        EXPECT_TRUE(outcome.status == 0 ? !tree.has(top + "/d") : bool(failed(outcome))) << outcome.status;
    }
}

TEST_F(ChangingTree, FilesThatComeAndGoMeanwhileNeverMakeARunLie) {
    constexpr int kFiles = 300;
    for (int round = 0; round < rounds(4) && !HasFailure(); ++round) {
        populate("d/sub", kFiles);
        // Even rounds add files and odd rounds take them away, so the two kinds of change do not
        // mix.
        const bool adding = round % 2 == 0;
        // This thread goes on while the outcome is being judged. Its destructor stops and joins it
        // at the end of the round, before the next one fills the directory again.
        std::jthread meddler([&](const std::stop_token& stop) {
            // New names only, so that a name that was reported gone does not come back.
            for (int count = 0; !stop.stop_requested(); ++count) {
                // At most 300 files are added per round, with names such as new0.5. Once the
                // directory is gone creat gives -1, and closing that does nothing.
                if (adding && count < kFiles)
                    close(creat((tree / zelt::_rt::format_text("d/sub/new%d.%d", round, count)).c_str(), 0644));
                else if (!adding)
                    unlink((tree / ("d/sub/file" + std::to_string(random_below(kFiles)))).c_str());
                std::this_thread::sleep_for(std::chrono::microseconds(random_below(4000)));
            }
        });
        EXPECT_TRUE(is_truthful(kdel({"-Rf", at("d")}), "d"));
    }
}

// Whatever took the entry away left its directories as empty as its removal would have.
TEST_F(ChangingTree, AnEntryThatWentBeforeItsTurnLetsItsDirectoriesGo) {
    // In both cases the vanished file itself is reported. Its directory gets a line of its own
    // only if something new keeps it from going.
    const std::pair<std::function<void()>, Words> cases[] = {
        {[] {}, {"NG A001 FR ./sub/b"}},
        {[&] { tree.write("d/sub/new"); }, {"NG A001 FR ./sub/b", "NG FFFF FR ./sub/"}},
    };
    for (const auto& [meddle, lines] : cases) {
        tree.write("d/sub/b");
        const auto client = start_kdel({"-R", "-I", at("d")});
        // At the question the client has already found the entry but not yet removed it, which is
        // the moment at which it has to disappear.
        ASSERT_TRUE(client->await_output("Remove file : ./sub/b ? [yes/no] "));
        std::filesystem::remove(tree / "d/sub/b");
        meddle();
        client->type("y\n");
        client->close_input();

        EXPECT_TRUE(ended(client->wait(), "EXIT 90 REASON A001"));
        EXPECT_EQ(entries(), lines);
        // Either both are there or neither is: without a new file the whole of "d" must go, and
        // with one its directories must stay.
        EXPECT_EQ(tree.has("d/sub/new"), tree.has("d"));
        std::filesystem::remove_all(tree / "d");
    }
}

TEST_F(ChangingTree, FourHundredLevelsGo) {
    // The path grows by "/d" per round and each level gets a file, so the deepest directory has a
    // path of 1 + 400 * 2 = 801 characters below the tree.
    std::string path = "d";
    for (int level = 0; level < 400; ++level)
        tree.write((path += "/d") + "/file");
    EXPECT_TRUE(succeeded(kdel({"-R", at("d")})));
    EXPECT_THAT(tree.list(), IsEmpty());
}

TEST_F(ChangingTree, SomebodyElsesFileInAStickyDirectoryStays) {
    if (geteuid() != 0)
        GTEST_SKIP() << "It takes root to give files to two users.";
    tree.write("d/sticky/mine");
    start_unprivileged_server();
    // In a sticky directory a file can be removed by its owner, the directory's owner or root.
    // Here root owns both the directory and `theirs`, so the unprivileged server may not remove
    // it, although mode 1777 lets it write there.
    shell("chown 0 . && chmod 1777 . && touch theirs", tree / "d/sticky");

    EXPECT_TRUE(ended(kdel({"-Rf", at("d")}), "EXIT 90 REASON A003"));
    EXPECT_THAT(entries(), ElementsAre("NG A003 FR ./sticky/theirs", "OK 0000 FR ./sticky/mine"));
    EXPECT_THAT(tree.list("d"), ElementsAre("sticky/", "sticky/theirs"));
}

TEST_F(ChangingTree, ANameThatIsNoUtf8DoesNotPassForAnother) {
    tree.write("d/caf\xE9/\xC3\xA9/notes\xFF");
    // Seven answers are needed: one to enter and one to remove each of the three directories, and
    // one for the file.
    const Outcome outcome = kdel({"-Ri", at("d")}, "y\ny\ny\ny\ny\ny\ny\n");
    EXPECT_TRUE(succeeded(outcome));
    // The lone bytes E9 and FF are no UTF-8 and are shown escaped, while the valid pair C3 A9
    // stays as it is.
    EXPECT_THAT(outcome.out, HasSubstr("Remove file : ./caf\\xE9/\xC3\xA9/notes\\xFF ? [yes/no]"));
    EXPECT_THAT(tree.list(), IsEmpty());
}

// The options for the two sides belong together: a client has to speak the transport that its
// server was started with.
struct Transport {
    const char* name;
    Words server;
    Words client;
};

class Mishap : public EndToEnd, public testing::WithParamInterface<Transport> {
protected:
    static constexpr int kFiles = 1500;

    // The options are set in the constructor, so they are in place before a test body starts a
    // server or a client.
    Mishap() {
        server_options = GetParam().server;
        client_options = GetParam().client;
    }

    /// Starts one remove after the other, has `strike` hit each at some moment, and `judge` the outcome.
    void strike_at_random(const std::function<void(Process& client)>& strike,
                          const std::function<void(const Outcome&)>& judge, const Words& options = {}) {
        populate("d", kFiles);
        // Fetched before the clock starts, so that the time taken is that of the run alone.
        const std::string first_target = at("d");
        const auto start = Clock::now();
        ASSERT_TRUE(succeeded(kdel({"-R", first_target})));
        // An undisturbed run sets the range for the random delays, which therefore adapt to the
        // speed of the machine and the transport.
        const auto duration = static_cast<std::size_t>((Clock::now() - start).count());

        for (int round = 0; round < rounds(4) && !HasFailure(); ++round) {
            populate("d", kFiles);
            // The record of the round before must go, or its lines could be taken for those of
            // this run.
            std::filesystem::remove(work / ".kiv.out");
            // The strike of the round before may have taken the server down.
            if (!server)
                start_server();
            const auto client = start_kdel(options + Words{"-R", at("d")});

            // Logging in takes longer than removing, and would get nearly every blow.
            if (round % 2 == 0)
                std::this_thread::sleep_for(Clock::duration(random_below(duration)));
            else
                await_removal(*client, "d/file" + std::to_string(random_below(kFiles)));
            strike(*client);
            judge(client->wait());
        }
    }

private:
    void await_removal(Process& client, const std::string& name) const {
        // The end of the client counts as well, since a run that failed early would leave the file
        // in place for good. A failure here returns from this helper only, so the strike still
        // follows.
        ASSERT_TRUE(eventually([&] { return !tree.has(name) || client.has_ended(); }));
    }
};

const Transport kTransports[] = {
    {"tcp", {}, {}}, {"ws", {"--transport=ws"}, {"--ws"}}, {"xarn", {"--transport=xarn"}, {"--xarn"}}};
INSTANTIATE_TEST_SUITE_P(Over, Mishap, testing::ValuesIn(kTransports),
                         [](const auto& each) { return each.param.name; });

TEST_P(Mishap, AnInterruptAtAnyMoment) {
    strike_at_random([](Process& client) { client.signal(SIGINT); },
                     [&](const Outcome& outcome) {
                         // Before it has installed its handler, it has not begun either.
                         if (outcome.status == 128 + SIGINT && results().empty())
                             return;
                         // The run either finished before the signal reached it, with 0, or was
                         // interrupted, with 99.
                         EXPECT_THAT(outcome.status, testing::AnyOf(0, 99)) << outcome.out;
                         EXPECT_TRUE(is_truthful(outcome, "d"));
                     });
}

TEST_P(Mishap, TheServerKilledOrStoppedAtAnyMoment) {
    // The choice is drawn anew for each strike. The timeout in the options limits how long the
    // client waits for a server that is gone.
    strike_at_random([&](Process&) { random_below(2) ? kill_server() : stop_server(); },
                     [&](const Outcome& outcome) { EXPECT_TRUE(is_truthful(outcome, "d")); },
                     {"--config-option=TransportTimeout 3"});
}

TEST_P(Mishap, TheClientKilledAtAnyMomentLeavesTheServerAsItWas) {
    start_server({"--timeout=5"});
    const auto children = [&] {
        const std::string list =
            read_file(zelt::_rt::format_text("/proc/%d/task/%d/children", server->pid(), server->pid()));
        // The kernel writes a space after each process number, so "12 34 " counts as two children.
        return std::ranges::count(list, ' ');
    };
    // The spare workers, and the process that makes spare key pairs.
    constexpr int kIdleChildren = 4 + 1;
    // The server may take a while to notice that its client is gone, so the number of children is
    // polled until it is back to at most five.
    strike_at_random([](Process& client) { client.signal(SIGKILL); },
                     [&](const Outcome&) { EXPECT_TRUE(eventually([&] { return children() <= kIdleChildren; })); });
}

// Nobody said no to an entry whose question the end of the run cut short, so its line must not say so.
TEST_P(Mishap, AQuestionThatTheRunCutsShortIsNoAnswer) {
    const std::function<void(Process & client)> strikes[] = {
        [&](Process&) { kill_server(); },
        [](Process& client) { client.signal(SIGINT); },
    };
    for (const auto& strike : strikes) {
        tree.write("a");
        // The first strike kills the server, so the second needs a new one.
        if (!server)
            start_server();
        const auto client = start_kdel({"-i", "--config-option=TransportTimeout 3", at("a")});
        ASSERT_TRUE(client->await_output("Remove file : a ? [yes/no]"));
        strike(*client);

        const Outcome outcome = client->wait();
        EXPECT_TRUE(failed(outcome));
        // The client was still waiting for an answer, so the record must hold no line for the
        // file, neither as removed nor as declined.
        EXPECT_THAT(entries(), Not(testing::Contains(HasSubstr(" FR a"))));
        EXPECT_TRUE(tree.has("a"));
    }
}

TEST_P(Mishap, AStoppedAndContinuedClientFinishes) {
    populate("d", kFiles);
    const auto client = start_kdel({"-R", at("d")});
    // Each poll stops the client for a millisecond and wakes it again. SIGCONT is sent last, so
    // the client is not left stopped when the polling ends.
    EXPECT_TRUE(eventually([&] {
        client->signal(SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client->signal(SIGCONT);
        return client->has_ended();
    }));
    EXPECT_TRUE(succeeded(client->wait()));
    EXPECT_THAT(tree.list(), IsEmpty());
}

// Other tests' processes come and go, so the system's lists of segments would tell nothing.
TEST_P(Mishap, NoSharedMemoryCouldOutliveAKilledProcess) {
    tree.write("a");
    const auto client = start_kdel({"-i", at("a")});
    // The open question keeps both processes alive while their mappings are read.
    ASSERT_TRUE(client->await_output("[yes/no]"));
    for (const pid_t process : {client->pid(), server->pid()}) {
        // A segment marked "(deleted)" has lost its name already, and the kernel frees it when the
        // last process that maps it ends, even by a kill.
        for (const std::string& mapping : lines_of(read_file("/proc/" + std::to_string(process) + "/maps")))
            EXPECT_THAT(mapping, AnyOf(Not(HasSubstr("/dev/shm/kiv")), HasSubstr("(deleted)")));
    }
}

using Load = EndToEnd;

TEST_F(Load, ManyClientsLearnTheSameHostKeyAtOnce) {
    constexpr int kClients = 64;
    // An entry for another host is there from the start and must survive all the rewriting by the
    // clients.
    const std::string other_host = "elsewhere kiv-rsa AAAA";
    home.write(".kiv/known_hosts", other_host + "\n");
    for (int i = 0; i < kClients; ++i)
        populate(std::to_string(i), 50);

    std::vector<std::unique_ptr<Process>> clients;
    // Each client has a tree and a record file of its own, so what they contend for is the
    // known_hosts file and the statistics.
    for (int i = 0; i < kClients; ++i)
        clients.push_back(start_kdel({"-R", "--kiv-out=" + std::to_string(i), at(std::to_string(i))}));
    for (const auto& client : clients) {
        const Outcome outcome = client->wait();
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    }

    EXPECT_THAT(tree.list(), IsEmpty());
    // Exactly two lines are allowed: 64 clients meet the same unknown key, yet it is written once.
    EXPECT_THAT(lines_of(home.read(".kiv/known_hosts")), ElementsAre(other_host, StartsWith("127.0.0.1 kiv-rsa MII")));
    // No lock or temporary file may remain beside the three known ones.
    EXPECT_THAT(home.list(".kiv"), ElementsAre("id_rsa", "kdel.conf", "known_hosts"));
    // That makes 65 lines, so no client's entry was lost or torn apart by another's.
    EXPECT_THAT(lines_of(work.read(".kiv.statistics.application")), testing::SizeIs(1 + kClients));
}

}  // namespace
}  // namespace test

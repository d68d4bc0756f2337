// kiv-serve as whoever runs it meets it: its command line, its signals and its log.

#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/sanitizers.h"
#include "tests/e2e/fixture.h"
#include "tests/e2e/listeners.h"
#include "tests/support/eventually.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// The processes that `parent` has started and that are still there.
std::vector<pid_t> children_of(pid_t parent) {
    const std::string pid = std::to_string(parent);
    // The kernel lists children per thread, and this is the file of the main thread, whose id
    // equals the process id. A child forked by another thread of the parent would not show up
    // here.
    std::istringstream list(read_file("/proc/" + pid + "/task/" + pid + "/children"));
    // The empty braces are the end iterator, so the numbers are read until the text runs out: "12
    // 15 " gives 12 and 15, and an empty list gives an empty vector.
    return {std::istream_iterator<pid_t>(list), {}};
}

/// The process that makes spare key pairs lowers its own priority once it runs; 0 while there is none.
pid_t key_maker_of(pid_t server) {
    const auto children = children_of(server);
    // The scheduling policy of each child is the projection that is compared. For a child that has
    // gone since the list was read, the call returns -1, which does not match. A key maker that
    // has not yet lowered its priority is missed too, so callers poll.
    const auto found = std::ranges::find(children, SCHED_IDLE, sched_getscheduler);
    return found == children.end() ? 0 : *found;
}

/// What each descriptor of `process` but the standard three leads to, as "socket:[4711]" or "anon_inode:[pidfd]".
std::set<std::string> descriptors_of(pid_t process) {
    std::set<std::string> targets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd")) {
        // A descriptor may be closed between the listing and the reading of its link. With the
        // error code, that adds an empty string to the set instead of throwing out of the test.
        std::error_code closed_since;
        if (std::stoi(entry.path().filename()) > STDERR_FILENO)
            targets.insert(std::filesystem::read_symlink(entry.path(), closed_since).string());
    }
    return targets;
}

int threads_of(pid_t process) {
    std::istringstream status(read_file("/proc/" + std::to_string(process) + "/status"));
    for (std::string line; std::getline(status, line);) {
        // The 8 is the length of "Threads:". In "Threads:\t4" the first character from there on
        // that is no blank is at 9, so 4 is returned. A status without such a line gives 0.
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(line.find_first_not_of(" \t", 8)));
    }
    return 0;
}

/// Whether a socket, "socket:[4711]", is a local datagram socket without a name: nothing can send to it.
bool is_for_sending_only(pid_t holder, const std::string& socket) {
    // In "socket:[4711]" the brackets are at 6 and 11, so 11 - 6 - 1 = 4 characters from 7 on are
    // taken: "4711", the inode under which the table lists the socket.
    const std::string inode = socket.substr(socket.find('[') + 1, socket.find(']') - socket.find('[') - 1);
    // The table is read through the holder's own entry, so it is that of the network namespace the
    // holder is in. It lists local sockets only: the inode of a TCP or UDP socket is not found,
    // and the answer is false.
    std::istringstream table(read_file("/proc/" + std::to_string(holder) + "/net/unix"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, node, name;
        // A socket without a name has no last column; that read then fails and leaves the name
        // empty. The heading line goes through the same split and does no harm, since its word in
        // the inode column equals no number.
        fields >> number >> references >> protocol >> flags >> type >> state >> node >> name;
        // The type is printed in hexadecimal, and 0002 is SOCK_DGRAM. A datagram socket with a
        // name can be addressed by others, so both conditions are needed.
        if (node == inode)
            return type == "0002" && name.empty();
    }
    return false;
}

class Server : public EndToEnd {
protected:
    /// Runs it with a whole command line but for `options`, which come last, and stops it should it start.
    Outcome serve(const Words& options) {
        // These options suffice to start the server, so whatever it complains of comes from what
        // is appended. An option that may be given once only, such as --root, becomes a repetition
        // when a case gives it again.
        const Words command{program("kiv-serve"), "--root=" + tree.path(),
                            "--host-key=" + with_public_half(pki.rsa_key()), "--user=alice",
                            "--password-file=" + home.write("password", kPassword)};
        Process process(command + options, {.environment = environment});
        // A server that accepts the options would run on and the wait below would not end, so it
        // gets a SIGTERM as soon as it listens. One that refuses them ends by itself.
        if (process.await_output("listening"))
            process.signal(SIGTERM);
        return process.wait();
    }
};

// The exit status for a command line that is refused. The tests below expect 1 instead where the
// options are accepted but the system refuses what they ask for, as an address in use.
constexpr int kUsageError = 2;

TEST_F(Server, RefusesAMistakeOnItsCommandLineWithOneLineThatNamesIt) {
    const std::string missing = home / "missing";
    const std::string key = with_public_half(pki.rsa_key());
    // A copy with no .pub file beside it. With the original key a certificate would not be used at
    // all, which is the last case of the table, so the case of the damaged certificate needs this
    // one.
    const std::string bare_key = home.write("bare.key", read_file(key));
    // The first 300 characters keep the opening line of the PEM text and lose the closing one,
    // which is what the complaint about the last line is for.
    const std::string cut_key = home.write("cut.key", read_file(key).substr(0, 300));
    const std::string locked_key = home / "locked.key";
    // The traditional form marks the encryption inside the PEM text, and the server can say that a
    // pass phrase is lacking. The PKCS #8 form made next is encrypted as a whole and gets another
    // complaint.
    shell("openssl pkey -in " + key + " -traditional -aes256 -passout pass:phrase -out " + locked_key);
    const std::string sealed_key = home / "sealed.key";
    // The public half is copied along, so that of the two causes which the expected complaint
    // names only the encrypted key is left.
    shell("openssl pkcs8 -topk8 -in " + key + " -passout pass:phrase -out " + sealed_key + " && cp " + key + ".pub " +
          sealed_key + ".pub");
    const std::string certificate = pki.make_certificate("server");
    const std::string cut_certificate = home.write("cut.crt", read_file(certificate).substr(0, 300));
    const std::pair<Words, std::string> cases[] = {
        {{"--port=abc"}, "--port needs a whole number from 0 to 65535, not abc"},
        {{"--port=0x6b29"}, "--port needs a whole number from 0 to 65535, not 0x6b29"},
        {{"--port=27401x"}, "--port needs a whole number from 0 to 65535, not 27401x"},
        {{"--port=70000"}, "--port needs a whole number from 0 to 65535, not 70000"},
        {{"--port=-1"}, "--port needs a whole number from 0 to 65535, not -1"},
        {{"--port"}, "--port needs a value"},
        {{"--port="}, "--port needs a value"},
        {{"--timeout=abc"}, "--timeout needs a whole number from 0 to 4294967295, not abc"},
        {{"--verbose=yes"}, "--verbose takes no value"},
        {{"--verbose="}, "--verbose takes no value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--transport=udp"}, "unknown --transport udp"},
        {{"--auth=plain,kerberos"}, "unknown --auth kerberos"},
        {{"--listen=localhost"}, "--listen needs a numeric address, not localhost"},
        {{"--root=" + home.path()}, "--root is given twice, but kiv-serve serves one directory"},
        {{"--host-key=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--certificate=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--password-file=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--password-file=" + home.path()}, "cannot read " + home.path() + ": Is a directory"},
        {{"--authorized-keys=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--user-ca=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--transport=wss", "--tls-certificate=" + missing, "--tls-key=" + key},
         "cannot read " + missing + ": No such file or directory"},
        {{"--host-key=" + cut_key}, "cannot use --host-key=" + cut_key + ": The text ends before its last line."},
        {{"--host-key=" + locked_key},
         "cannot use --host-key=" + locked_key + ": The key is encrypted and no pass phrase is given."},
        {{"--host-key=" + sealed_key},
         "no unencrypted private key in " + sealed_key + ", or neither a certificate nor its .pub file"},
        {{"--host-key=" + key + ".pub"},
         "no unencrypted private key in " + key + ".pub, or neither a certificate nor its .pub file"},
        {{"--host-key=" + bare_key, "--certificate=" + cut_certificate},
         "cannot use --host-key=" + bare_key + " with --certificate=" + cut_certificate +
             ": The given data is not an X.509 certificate."},
        {{"--user-ca=" + cut_certificate},
         "cannot use --user-ca=" + cut_certificate + ": The given data is not an X.509 certificate."},
        {{"--certificate=" + certificate},
         "--certificate would not be used while " + key + ".pub lies beside the host key"},
    };
    for (const auto& [options, complaint] : cases) {
        const Outcome outcome = serve(options);
        EXPECT_EQ(outcome.status, kUsageError) << complaint;
        // The line break and the usage belong to the expected beginning, so the complaint has to
        // be the first line and end exactly where the table says. A longer or second complaint
        // before the usage fails.
        EXPECT_THAT(outcome.err, StartsWith("kiv-serve: " + complaint + "\nUsage: kiv-serve --root=DIR"));
    }
}

TEST_F(Server, ExplainsEachOptionOfItsUsageOnHelp) {
    const Outcome outcome = run({program("kiv-serve"), "--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_THAT(outcome.out, StartsWith("Usage: kiv-serve --root=DIR --host-key=FILE --user=NAME [OPTION]...\n"));

    // Without options the server prints its usage as an error, and that text is the list of
    // options to look for in the help. It is kept in a variable because the regex iterators point
    // into it.
    const std::string usage = run({program("kiv-serve")}).err;
    const std::regex option("--[a-z-]+");
    int named = 0;
    for (auto each = std::sregex_iterator(usage.begin(), usage.end(), option); each != std::sregex_iterator(); ++each) {
        // The line break and two blanks require an entry of its own for the option: a mention in
        // the explanation of another option does not count.
        EXPECT_THAT(outcome.out, HasSubstr("\n  " + each->str())) << "the help leaves out " << each->str();
        ++named;
    }
    // If the usage were empty or its options written in another way, the loop would check nothing
    // and pass. This makes sure that it had something to check.
    EXPECT_GT(named, 10);

    // Each write to /dev/full fails as on a full disk. The shell is there for the redirection, and
    // the status shows that help which could not be printed is not taken for success.
    const Outcome unprinted = run({"sh", "-c", program("kiv-serve") + " --help >/dev/full"});
    EXPECT_EQ(unprinted.status, 1);
    EXPECT_EQ(unprinted.err, "kiv-serve: cannot print the help: No space left on device\n");
}

TEST_F(Server, SaysWhereItCannotListenAndWhy) {
    for (const auto& [type, transport] : {std::pair(SOCK_STREAM, "tcp"), {SOCK_DGRAM, "xarn"}, {SOCK_STREAM, "ws"}}) {
        // The socket holds its port until the end of the pass, by which time the server has tried
        // and ended. Its type must be that of the transport, since TCP and UDP ports are separate:
        // for xarn it is a datagram socket.
        const zelt::Descriptor taken(socket(AF_INET, type, 0));
        // Port 0 lets the kernel choose a free one, which getsockname then writes back into the
        // same structure. Tests that run side by side thus do not get into each other's way.
        sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(taken.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
        ASSERT_EQ(getsockname(taken.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        const std::string port = std::to_string(ntohs(address.sin_port));

        const Outcome outcome = serve({"--transport=" + std::string(transport), "--port=" + port});
        EXPECT_EQ(outcome.status, 1) << transport;
        EXPECT_EQ(outcome.err, "kiv-serve: cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
    }
    // The address is from a block reserved for documentation, so no interface should have it. The
    // bind fails for the address, whatever the port.
    const Outcome elsewhere = serve({"--listen=192.0.2.1", "--port=8740"});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.err, "kiv-serve: cannot listen on 192.0.2.1:8740: Cannot assign requested address\n");
}

TEST_F(Server, StoppedDuringALoginLeavesTheClientAReason) {
    start_server({"--auth=encrypted"});
    tree.write("a");
    const auto client = start_kdel({at("a")});
    // The prompt shows that the login is under way. Stopped any earlier, the server might be gone
    // before the client connects, which is another failure with another reason.
    ASSERT_TRUE(client->await_output("alice@127.0.0.1's password:"));
    stop_server();
    client->type(std::string(kPassword) + "\n");

    const Outcome outcome = client->wait();
    EXPECT_TRUE(ended(outcome, "EXIT 91 REASON BFFB"));
    EXPECT_THAT(outcome.out, HasSubstr("Building a point was failed. The stream has ended in the middle of the "
                                       "negotiation.\n"));
    EXPECT_TRUE(tree.has("a"));
}

// Such as a client pointed at the port of another service, or a browser pointed at the server.
TEST_F(Server, APeerOfAnotherProtocolIsNamedAsSuchOnBothSides) {
    constexpr char kComplaint[] = "The peer speaks another protocol: a message does not begin with 0x13.";
    const zelt::Descriptor browser(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address{AF_INET, htons(port()), {htonl(INADDR_LOOPBACK)}, {}};
    ASSERT_EQ(connect(browser.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    constexpr std::string_view kRequest = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    ASSERT_EQ(send(browser.get(), kRequest.data(), kRequest.size(), 0), static_cast<ssize_t>(kRequest.size()));
    EXPECT_TRUE(eventually([&] {
        char answer[4096];
        // While the connection is open and nothing has come, this returns -1 at once and is tried
        // again; an answer is read and dropped. Only 0, the end of the stream, shows that the
        // server has hung up.
        return recv(browser.get(), answer, sizeof answer, MSG_DONTWAIT) == 0;
    }));
    EXPECT_TRUE(server_has_logged(kComplaint));

    const zelt::Descriptor listener(socket(AF_INET, SOCK_STREAM, 0));
    const std::uint16_t other_port = listen_on_loopback(listener, 1);
    // The thread is declared after the listener and so is joined before the listener is closed. It
    // ends once the client hangs up, as the read loop then gets 0 or an error.
    const std::jthread other_service([&] {
        const zelt::Descriptor client(accept(listener.get(), nullptr, nullptr));
        // Its first byte is S, 0x53, and that of the browser's request is G, 0x47. Neither is
        // 0x13, so client and server come to the same complaint.
        constexpr std::string_view kGreeting = "SSH-2.0-OpenSSH_9.2\r\n";
        send(client.get(), kGreeting.data(), kGreeting.size(), MSG_NOSIGNAL);
        char answer[4096];
        // Reading on until the client closes keeps this side from closing with unread data, which
        // would reset the connection and could cost the client the greeting.
        while (recv(client.get(), answer, sizeof answer, 0) > 0) {
        }
    });
    const Outcome outcome = kdel({"alice@127.0.0.1:" + std::to_string(other_port) + ":" + (tree / "a")});
    EXPECT_TRUE(ended(outcome, "EXIT 91 REASON BFFB"));
    EXPECT_THAT(outcome.out, HasSubstr(std::string("Building a point was failed. ") + kComplaint + "\n"));
}

TEST_F(Server, SaysWhoseLoginItRefusedFromWhereAndWhy) {
    const std::string target = ":" + std::to_string(port()) + ":" + (tree / "a");
    const std::string no_key = "--config-option=PubkeyAuthentication no";
    const std::string other_key = "--config-option=PrivateKeyFile " + pki.rsa_key("stranger");
    const std::string no_password = "--config-option=LocalPasswordAuthentication no";
    const std::pair<Words, std::string> cases[] = {
        {{other_key, no_password, "alice@127.0.0.1" + target},
         "\"alice\" from 127.0.0.1 was refused: no key or password of the user proved it."},
        {{no_key, "--password=Wr0ngSecret", "alice@127.0.0.1" + target},
         "\"alice\" from 127.0.0.1 was refused: no key or password of the user proved it."},
        // A name is the client's to choose, and must not begin a line of its own.
        {{"bob\nroot@127.0.0.1" + target}, "\"bob\\nroot\" from 127.0.0.1 was refused: there is no such user."},
    };
    tree.write("a");
    for (const auto& [options, refusal] : cases) {
        SCOPED_TRACE(refusal);
        // The first two cases expect the same words. Searching from the present end of the log
        // keeps the second from being satisfied by the line of the first.
        const std::size_t logged = server->err().size();
        // The client gets the same reason for a wrong key, a wrong password and an unknown user.
        // Only the server's log tells them apart.
        EXPECT_TRUE(ended(kdel(options), "EXIT 72 REASON 9008"));
        EXPECT_TRUE(eventually([&] { return server->err().find(refusal, logged) != std::string::npos; }));
        const std::string log = server->err().substr(logged);
        EXPECT_THAT(log, AllOf(HasSubstr("The login of " + refusal), Not(HasSubstr("not established")),
                               Not(HasSubstr("Wr0ngSecret"))));
    }
    EXPECT_TRUE(tree.has("a"));
}

TEST_F(Server, HoldsAClientThatSaysNothingNoLongerThanItsTimeOut) {
    const std::pair<std::string, std::string> cases[] = {
        {"tcp", "A transport on a socket was timed out."},
        {"ws", "The client did not end its WebSocket handshake in time."},
    };
    for (const auto& [transport, complaint] : cases) {
        SCOPED_TRACE(transport);
        start_server({"--transport=" + transport, "--timeout=1"});
        const zelt::Descriptor silent(socket(AF_INET, SOCK_STREAM, 0));
        const sockaddr_in address{AF_INET, htons(port()), {htonl(INADDR_LOOPBACK)}, {}};
        ASSERT_EQ(connect(silent.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Both the limit of 1 second given to the server and the bound of 15 below count from
        // here, once the connection stands. The bound leaves a slow machine room and is still well
        // under 30.
        const auto connected = std::chrono::steady_clock::now();
        EXPECT_TRUE(eventually([&] {
            char answer[4096];
            return recv(silent.get(), answer, sizeof answer, MSG_DONTWAIT) == 0;
        }));
        // The WebSocket's handshake would otherwise wait its own 30 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - connected, std::chrono::seconds(15));
        const std::string ending = "The session with 127.0.0.1 has failed: " + complaint + "\n";
        EXPECT_TRUE(server_has_logged(ending));
        // Silence is no mistake of protocol, and no waiting for it a failed call.
        EXPECT_THAT(server->err(), AllOf(Not(HasSubstr("Protocol error")), Not(HasSubstr("Error"))));
        stop_server();
    }
}

// A client that has logged in can get no further into the server through the descriptors of its worker: not to the
// key pairs of other sessions, nor to other clients.
TEST_F(Server, GivesAWorkerInSessionNoDescriptorOfTheServersOrOfTheKeyMakers) {
    for (const auto& [transport, option] : {std::pair("tcp", ""), {"ws", "--ws"}, {"xarn", "--xarn"}}) {
        SCOPED_TRACE(transport);
        start_server({"--transport=" + std::string(transport)});
        // The assignment also clears what the pass before has left: the options stay with the
        // fixture, and tcp needs none.
        client_options = *option ? Words{option} : Words{};
        tree.write("a");
        // With -i the client asks before it removes the file. As long as nobody answers, the
        // session stays open and its worker can be looked at.
        const auto client = start_kdel({"-i", at("a")});
        ASSERT_TRUE(client->await_output("Remove file"));

        ASSERT_TRUE(eventually([&] { return key_maker_of(server->pid()) != 0; }));
        // What the server and the key maker hold is gathered into one set. Sockets carry their
        // inode in the text, so the same text in the worker means the same socket, not merely one
        // of the same kind.
        std::set<std::string> theirs = descriptors_of(server->pid());
        theirs.merge(descriptors_of(key_maker_of(server->pid())));
        // The spare workers wait for clients with a single thread of their own, once their keys are ready, and a
        // sanitizer's runtime adds the same to each; a session runs several more.
        pid_t worker = 0;
        ASSERT_TRUE(eventually([&] {
            std::vector<std::pair<int, pid_t>> ready;
            for (const pid_t child : children_of(server->pid())) {
                if (sched_getscheduler(child) != SCHED_IDLE)
                    ready.emplace_back(threads_of(child), child);
            }
            std::ranges::sort(ready, std::greater{});
            // Sorted by falling thread count, the session's worker is first only if it leads
            // clearly: counts of 5, 1 and 1 give the one with 5, while 1 and 1, or a single
            // worker, give 0 and another try.
            worker = ready.size() >= 2 && ready[0].first > ready[1].first ? ready[0].second : 0;
            return worker != 0;
        }));
        for (const std::string& descriptor : descriptors_of(worker)) {
            // This text has no number to compare with the server's, so the worker may hold no such
            // descriptor at all.
            EXPECT_NE(descriptor, "anon_inode:[pidfd]");
            // Xarn's workers wake the server's engine through a socket of the server's, which nobody can send to.
            if (descriptor.starts_with("socket:") && theirs.contains(descriptor)) {
                EXPECT_TRUE(is_for_sending_only(worker, descriptor)) << descriptor << " is the server's too";
            }
        }
        client->type("y\n");
        EXPECT_TRUE(succeeded(client->wait()));
        stop_server();
    }
}

TEST_F(Server, ReplacesTheProcessThatMakesSpareKeysAndSaysWhichDied) {
    start_server();
    pid_t maker = 0;
    ASSERT_TRUE(eventually([&] { return (maker = key_maker_of(server->pid())) != 0; }));
    ASSERT_EQ(kill(maker, SIGKILL), 0);
    EXPECT_TRUE(server_has_logged(" has died of signal 9."));
    EXPECT_THAT(server->err(), AllOf(HasSubstr("The process that makes spare session keys has died of signal 9."),
                                     Not(HasSubstr("A worker"))));
    pid_t successor = 0;
    // The process killed must be ruled out by its id, since it may still be listed until the
    // server has collected it.
    ASSERT_TRUE(eventually([&] { return (successor = key_maker_of(server->pid())) != 0 && successor != maker; }));
    // Forked where the server blocks the signals that it waits for, the successor still ends on SIGTERM, which the
    // server takes for no crash.
    ASSERT_EQ(kill(successor, SIGTERM), 0);
    // An ended child stays in the list until its parent has waited for it, so its absence shows
    // that the server has noticed the death. Only then does the search for the next one mean
    // anything.
    ASSERT_TRUE(eventually([&] { return std::ranges::count(children_of(server->pid()), successor) == 0; }));
    EXPECT_TRUE(eventually([&] {
        const pid_t next = key_maker_of(server->pid());
        return next != 0 && next != successor;
    }));

    tree.write("a");
    EXPECT_TRUE(succeeded(kdel({at("a")})));
    // Stopped here, since the fixture takes any death for a crash.
    server->signal(SIGTERM);
    const Outcome stopped = server->wait();
    EXPECT_EQ(stopped.status, 0);
    EXPECT_THAT(stopped.err, Not(HasSubstr("signal 15")));
    server.reset();
}

// As when it has run out of descriptors: the server stays, and serves once there are descriptors again.
TEST_F(Server, ServesOnWhenAWorkerCannotGetReady) {
    // Their runtimes read the process's memory through descriptors of their own, and report failures that are not.
    if (zelt::kAddressSanitizer || zelt::kThreadSanitizer)
        GTEST_SKIP() << "A sanitizer's runtime needs descriptors of its own.";
    start_server();
    const pid_t master = server->pid();
    rlimit descriptors{};
    // The old limits are kept to be put back below. The hard limit stays as it was, since lowering
    // it could not be undone without privilege.
    ASSERT_EQ(prlimit(master, RLIMIT_NOFILE, nullptr, &descriptors), 0);
    // Fewer than the workers hold already: the next that they open is refused.
    const rlimit scarce{.rlim_cur = 3, .rlim_max = descriptors.rlim_max};
    // A new descriptor must have a number below the limit, so with 3 and the standard three open,
    // none can be added. Those already open stay usable, and processes forked from now on inherit
    // the limit.
    ASSERT_EQ(prlimit(master, RLIMIT_NOFILE, &scarce, nullptr), 0);
    // The ready workers end quietly, and those that take their place have the master's new limit.
    for (const pid_t child : children_of(master)) {
        if (sched_getscheduler(child) != SCHED_IDLE)
            kill(child, SIGTERM);
    }

    tree.write("a");
    const auto client = start_kdel({at("a")});
    // The shortage must have struck before the limit is raised again; otherwise the client might
    // be served without any worker having failed. The same client, still waiting, then has to
    // succeed with no new attempt of its own.
    EXPECT_TRUE(server_has_logged("could not get ready"));
    ASSERT_EQ(prlimit(master, RLIMIT_NOFILE, &descriptors, nullptr), 0);
    EXPECT_TRUE(succeeded(client->wait()));
    EXPECT_THAT(server->err(), HasSubstr("A worker could not get ready; the next is started in a second."));
}

}  // namespace
}  // namespace test

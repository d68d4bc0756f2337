#include "tests/e2e/fixture.h"

#include <fcntl.h>
#include <signal.h>

#include <algorithm>

#include "tests/support/accounts.h"
#include "tests/support/eventually.h"

namespace test {
namespace {

void expect_no_crash(const std::string& errors) {
    EXPECT_THAT(errors, testing::Not(testing::ContainsRegex("Sanitizer|runtime error|has died of signal")));
}

}  // namespace

Words operator+(Words left, const Words& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

std::string program(const std::string& name) {
    return KIV_PROGRAMS "/" + name;
}

EndToEnd::EndToEnd() {
    const Accounts accounts{.users = {own_account("alice", home.path()), "worker:x:4000:4000::/:/bin/sh"},
                            .groups = {"worker:x:4000:"}};
    environment = environment_for(accounts, home) + Words{"http_proxy=", "HTTP_PROXY=", "no_proxy=", "NO_PROXY="};
    home.write(".kiv/kdel.conf", "StrictHostKeyChecking no\n");
}

std::string EndToEnd::with_public_half(const std::string& key) {
    shell("openssl pkey -in " + key + " -pubout -out " + key + ".pub");
    return key;
}

void EndToEnd::start_server(const Words& options) {
    stop_server();
    // One key serves as the host's and the user's, since each takes a while to make.
    const std::string key = with_public_half(pki.rsa_key());
    if (!home.has(".kiv/id_rsa"))
        home.write(".kiv/id_rsa", read_file(key));

    const Words command{program("kiv-serve"),
                        "--root=" + tree.path(),
                        "--host-key=" + key,
                        "--user=alice",
                        "--authorized-keys=" + key + ".pub",
                        "--password-file=" + home.write("password", kPassword)};
    server = std::make_unique<Process>(server_launcher + command + server_options + options,
                                       ProcessOptions{.environment = environment});
    if (!server->await_output("\n"))
        throw std::runtime_error("kiv-serve did not start: " + server->err());
    const std::string announcement = server->out();
    port_ = static_cast<std::uint16_t>(std::stoi(announcement.substr(announcement.rfind(':') + 1)));
}

void EndToEnd::start_unprivileged_server(const Words& options) {
    if (geteuid() != 0)
        return start_server(options);
    shell("chown -R 4000:4000 .", tree.path());
    start_server(options + Words{"--as=worker"});
}

void EndToEnd::stop_server() {
    if (!server)
        return;
    server->signal(SIGTERM);
    const Outcome outcome = server->wait();
    server.reset();
    EXPECT_EQ(outcome.status, 0);
    expect_no_crash(outcome.err);
    if (HasFailure())
        std::printf("The server's log:\n%s", outcome.err.substr(0, 20000).c_str());
}

void EndToEnd::kill_server() {
    if (server)
        expect_no_crash(server->err());
    server.reset();
}

bool EndToEnd::server_has_logged(std::string_view text, std::size_t times) const {
    return eventually([&] {
        const std::string log = server->err();
        std::size_t found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos && found < times; at = log.find(text, at + 1))
            ++found;
        return found == times;
    });
}

std::uint16_t EndToEnd::port() {
    if (port_ == 0)
        start_server();
    return port_;
}

std::string EndToEnd::at(const std::string& name) {
    return "alice@127.0.0.1:" + std::to_string(port()) + ":" + (tree / name);
}

std::unique_ptr<Process> EndToEnd::start_kdel(const Words& arguments) {
    return std::make_unique<Process>(client_launcher + Words{program("kdel")} + client_options + arguments,
                                     ProcessOptions{.directory = work.path(), .environment = environment});
}

Outcome EndToEnd::kdel(const Words& arguments, std::string_view typed) {
    const auto process = start_kdel(arguments);
    process->type(typed);
    process->close_input();
    return process->wait();
}

Words EndToEnd::entries() const {
    constexpr std::size_t kIdAt = std::string_view("OK 0000 FR ").size();
    constexpr std::size_t kIdSize = std::string_view("00000001 ").size();
    // A running kdel may be in the middle of a line, which a page boundary has cut: only whole lines count.
    std::string text = work.read(".kiv.out");
    text.erase(text.find_last_of('\n') + 1);
    Words lines = lines_of(text);
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("OK ") && !line.starts_with("NG "); });
    for (std::string& line : lines)
        line.erase(kIdAt, kIdSize);
    std::ranges::sort(lines);
    return lines;
}

testing::AssertionResult EndToEnd::ended(const Outcome& outcome, const std::string& last_line) const {
    const Words lines = results();
    if (!lines.empty() && lines.back() == last_line &&
        last_line.starts_with("EXIT " + std::to_string(outcome.status) + " "))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "status " << outcome.status << ", last line \""
                                       << (lines.empty() ? "" : lines.back()) << "\"\n"
                                       << outcome.out.substr(0, 4000) << outcome.err;
}

testing::AssertionResult EndToEnd::failed(const Outcome& outcome) const {
    const Words lines = results();
    if (outcome.status == 0)
        return testing::AssertionFailure() << "status 0\n" << outcome.out.substr(0, 4000) << outcome.err;
    return ended(outcome, lines.empty() ? "" : lines.back());
}

testing::AssertionResult EndToEnd::is_truthful(const Outcome& outcome, const std::string& directory) const {
    constexpr std::string_view kRemoved = "OK 0000 FR .";
    for (const std::string& line : entries()) {
        if (line.starts_with(kRemoved) && tree.has(directory + line.substr(kRemoved.size())))
            return testing::AssertionFailure() << "still there after \"" << line << '"';
    }
    return outcome.status == 0 && !tree.has(directory) ? succeeded(outcome) : failed(outcome);
}

void EndToEnd::populate(const std::string& directory, int count) const {
    const std::string prefix = tree.make_dir(directory) + "/file";
    for (int i = 0; i < count; ++i)
        close(creat((prefix + std::to_string(i)).c_str(), 0644));
}

}  // namespace test

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/pki.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace test {

using Words = std::vector<std::string>;

Words operator+(Words left, const Words& right);

/// The path of one of the project's programs.
std::string program(const std::string& name);

/// The real `kdel` against the real `kiv-serve`, as the user "alice" with a home of her own. She has a key that the
/// server admits, and takes any host key. The server must end cleanly, without a sanitizer's report.
class EndToEnd : public testing::Test {
protected:
    static constexpr char kPassword[] = "open sesame";

    EndToEnd();
    void TearDown() override { stop_server(); }

    // Later options override those of the fixture. A test that starts no server gets one when it names a target.
    void start_server(const Words& options = {});
    /// Root passes every permission check, so under root this gives the tree to another account and serves as that.
    void start_unprivileged_server(const Words& options = {});
    void stop_server();
    void kill_server();
    /// Waits until the server has logged `text` `times` over. A worker logs how its session ended after it has told
    /// its client, which may be gone by then.
    [[nodiscard]] bool server_has_logged(std::string_view text, std::size_t times = 1) const;
    /// How the server logs the end of a remove, whatever its reason.
    static constexpr char kRemoveEnded[] = "A remove for 127.0.0.1 has ended with the reason ";

    std::uint16_t port();
    /// The first target of a command line, for a name in the served tree.
    std::string at(const std::string& name);
    /// A further one.
    std::string also(const std::string& name) const { return ":" + (tree / name); }

    std::unique_ptr<Process> start_kdel(const Words& arguments);
    /// Runs it to its end, with `typed` as all its input.
    Outcome kdel(const Words& arguments, std::string_view typed = {});

    /// The lines of the result file.
    Words results() const { return lines_of(work.read(".kiv.out")); }
    /// Those about entries, without their ids, sorted: "OK 0000 FR ./a".
    Words entries() const;
    /// The exit status and the last line agree with this line, such as "EXIT 90 REASON A001".
    testing::AssertionResult ended(const Outcome& outcome, const std::string& last_line) const;
    testing::AssertionResult succeeded(const Outcome& outcome) const { return ended(outcome, "EXIT 0 REASON 0000"); }
    /// It has ended by itself with an error, whichever, and the last line says the same.
    testing::AssertionResult failed(const Outcome& outcome) const;
    /// It has failed or `directory`, its target, is gone; so is every entry whose line says so.
    testing::AssertionResult is_truthful(const Outcome& outcome, const std::string& directory) const;

    /// Fills a directory of the tree with `count` empty files.
    void populate(const std::string& directory, int count) const;
    /// Writes the public half of a key beside it, and returns the key's path.
    static std::string with_public_half(const std::string& key);

    TempDir tree;  ///< The document root.
    TempDir home;
    TempDir work;  ///< Where `kdel` runs.
    Pki pki;
    std::unique_ptr<Process> server;

    /// A command that runs the server's command line, given as its arguments: a shell that sets limits, say.
    Words server_launcher;
    /// The same for `kdel`.
    Words client_launcher;
    // For another transport.
    Words server_options;
    Words client_options;
    Words environment;

private:
    std::uint16_t port_ = 0;
};

}  // namespace test

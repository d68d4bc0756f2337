// kiv-serve as whoever runs it meets it: its command line, its signals and its log.

#include <signal.h>

#include "tests/e2e/fixture.h"

namespace test {
namespace {

using testing::StartsWith;

class Server : public EndToEnd {
protected:
    /// Runs it with a whole command line but for `options`, which come last, and stops it should it start.
    Outcome serve(const Words& options) {
        const Words command{program("kiv-serve"), "--root=" + tree.path(),
                            "--host-key=" + with_public_half(pki.rsa_key()), "--user=alice",
                            "--password-file=" + home.write("password", kPassword)};
        Process process(command + options, {.environment = environment});
        if (process.await_output("listening"))
            process.signal(SIGTERM);
        return process.wait();
    }
};

constexpr int kUsageError = 2;

TEST_F(Server, RefusesAMistakeOnItsCommandLineWithOneLineThatNamesIt) {
    const std::string missing = home / "missing";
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
        {{"--root=" + home.path()}, "--root is given twice, but kiv-serve serves one directory"},
        {{"--host-key=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--certificate=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--password-file=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--password-file=" + home.path()}, "cannot read " + home.path() + ": Is a directory"},
        {{"--authorized-keys=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--user-ca=" + missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--transport=wss", "--tls-certificate=" + missing, "--tls-key=" + pki.rsa_key()},
         "cannot read " + missing + ": No such file or directory"},
    };
    for (const auto& [options, complaint] : cases) {
        const Outcome outcome = serve(options);
        EXPECT_EQ(outcome.status, kUsageError) << complaint;
        EXPECT_THAT(outcome.err, StartsWith("kiv-serve: " + complaint + "\nUsage: kiv-serve --root=DIR"));
    }
}

}  // namespace
}  // namespace test

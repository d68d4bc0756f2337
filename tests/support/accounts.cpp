/*
 * Runs a test under a user database of its own by starting the same test again in a child process
 * with nss_wrapper preloaded. `rerun_with` writes the account files, builds the environment around
 * them and turns the child's exit status into the result of the parent's test.
 */
#include "tests/support/accounts.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/core/strings.h"
#include "tests/support/process.h"

namespace test {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

// Keeps the options that are already set and adds one behind them: `a=1` in the variable and `b=2`
// as the option give `a=1:b=2`. An unset variable counts as empty.
std::string extended(const char* variable, const std::string& option) {
    const char* value = std::getenv(variable);
    return std::string(variable) + "=" + (value ? value : "") + ":" + option;
}

}  // namespace

std::string own_account(const std::string& name, const std::string& home) {
    return zelt::_rt::format_text("%s:x:%u:%u::%s:/bin/sh", name.c_str(), getuid(), getgid(), home.c_str());
}

std::vector<std::string> environment_for(const Accounts& accounts, const TempDir& dir) {
    // The wrapper is loaded ahead of the sanitizers' libraries, and it unlocks a mutex that it does not hold.
    const std::string suppressions =
        dir.write("accounts/suppressions", "mutex:libnss_wrapper.so\nmutex:_dl_call_fini\n");
    return {"LD_PRELOAD=libnss_wrapper.so",
            "NSS_WRAPPER_PASSWD=" + dir.write("accounts/passwd", joined(accounts.users)),
            "NSS_WRAPPER_GROUP=" + dir.write("accounts/group", joined(accounts.groups)),
            "NSS_WRAPPER_DISABLE_DEEPBIND=1",
            extended("ASAN_OPTIONS", "verify_asan_link_order=0"),
            extended("TSAN_OPTIONS", "suppressions=" + suppressions)};
}

bool rerun_with(const Accounts& accounts, const std::vector<std::string>& environment) {
    // The child finds the marker set below and goes on to the test's body. Without it, each child
    // would start another.
    if (std::getenv("KIV_TEST_RERUN"))
        return false;

    // The folder must live until `run` returns, because the child reads its accounts from there.
    const TempDir dir;
    ProcessOptions options{.environment = environment_for(accounts, dir)};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.environment.emplace_back("KIV_TEST_RERUN=1");

    const testing::TestInfo& info = *testing::UnitTest::GetInstance()->current_test_info();
    // `/proc/self/exe` is this test program, and the filter narrows it to the one test that is
    // running now.
    const std::string filter = std::string("--gtest_filter=") + info.test_suite_name() + "." + info.name();
    const Outcome outcome = run({"/proc/self/exe", filter}, options);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    return true;
}

}  // namespace test

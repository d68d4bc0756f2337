/*
 * Runs the search for the installation prefix against the real path of the test program and checks
 * prefix, log text and placement. The utility keeps its result in static state, so each call has
 * to replace what the call before it left.
 */
#include "cli/utility.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include <gmock/gmock.h>

#include "tests/support/captured_log.h"

namespace _kiv::_cli::_common {
namespace {

using testing::HasSubstr;

std::string own_path() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so its length is used; a failure of -1 gives an empty
    // string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return {path, static_cast<std::size_t>(std::max<ssize_t>(length, 0))};
}

std::string upper(std::string text) {
    // toupper is undefined for negative values, hence the unsigned parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

TEST(InstallationPrefix, IsWhatPrecedesTheDefaultPathOnlyWhereThatEndsTheProgramsOwn) {
    // This program stands at <above>/<folder>/<name>.
    const std::string own = own_path();
    const std::string folder = own.substr(0, own.rfind('/'));
    const std::string above = folder.substr(0, folder.rfind('/'));
    const std::string below = own.substr(above.size());
    // Without a lower-case letter in the path, the upper-case cases below would equal the plain
    // ones.
    ASSERT_NE(upper(own), own);
    struct Case {
        std::string default_path;
        std::string prefix;
        std::string logged;
        bool elsewhere;
    };
    // For /x/bin/prog, below is /bin/prog and the prefix /x. Case is ignored for the whole path
    // but matters for its ending.
    const Case cases[] = {
        {below, above, "init_prefix done (" + above + ", " + below + ").", true},
        {own, "", "init_prefix skipped [default_path].", false},
        {upper(own), "", "init_prefix skipped [default_path].", false},
        {upper(below), "", "init_previx skipped [def_path_not_included].", true},
        {folder.substr(above.size()), "", "init_prefix skipped [not_ending_with_def_path].", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.default_path);
        const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
        KivCLIUtility::init_prefix(c.default_path);
        EXPECT_EQ(KivCLIUtility::get_prefix(), c.prefix);
        EXPECT_THAT(log.text(), HasSubstr(c.logged));
        EXPECT_EQ(KivCLIUtility::is_placed_elsewhere(), c.elsewhere);
    }
}

}  // namespace
}  // namespace _kiv::_cli::_common

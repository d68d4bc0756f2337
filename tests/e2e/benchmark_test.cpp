#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "runtime/core/descriptor.h"
#include "tests/e2e/fixture.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Sees every change below a directory, down to a file that was opened for writing and closed unwritten. It watches
/// the directories that are there when it starts, without following links.
class TreeWatch {
public:
    explicit TreeWatch(const std::string& root) : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MODIFY | IN_ATTRIB |
                                           IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_CLOSE_WRITE | IN_DONT_FOLLOW;
        watch(root, "", kChanges);
        namespace fs = std::filesystem;
        for (const auto& entry :
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
            if (entry.is_directory() && !entry.is_symlink())
                watch(entry.path(), fs::relative(entry.path(), root).string() + "/", kChanges);
        }
    }

    /// What has happened since the last call, as "written d/sub/b" and the like.
    Words changes() {
        Words seen;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t size = read(descriptor_.get(), buffer, sizeof buffer);
            if (size <= 0)
                return seen;
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen.push_back(kind_of(event->mask) + " " + names_[event->wd] + (event->len ? event->name : ""));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    void watch(const std::string& directory, std::string name, std::uint32_t mask) {
        const int watch = inotify_add_watch(descriptor_.get(), directory.c_str(), mask);
        if (watch < 0)
            throw std::runtime_error("cannot watch " + directory);
        names_[watch] = std::move(name);
    }

    static std::string kind_of(std::uint32_t mask) {
        if (mask & (IN_MODIFY | IN_CLOSE_WRITE))
            return "written";
        if (mask & (IN_CREATE | IN_MOVED_TO))
            return "made";
        if (mask & (IN_DELETE | IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVE_SELF))
            return "removed";
        return "changed";
    }

    zelt::Descriptor descriptor_;
    std::map<int, std::string> names_;
};

/// A run that tests the transport alone. The parameter is the transport's name.
class Benchmark : public EndToEnd, public testing::WithParamInterface<std::string> {
protected:
    Benchmark() {
        if (GetParam() != "tcp") {
            server_options = {"--transport=" + GetParam()};
            client_options = {"--" + GetParam()};
        }
        plant();
        outside.write("precious");
    }

    void plant() const {
        tree.write("a");
        tree.write("d/sub/b");
        tree.make_dir("d/empty");
        tree.make_link("d/out", outside.path());
        tree.make_link("d/dangling", "nowhere");
    }

    TempDir outside;
};

INSTANTIATE_TEST_SUITE_P(, Benchmark, testing::Values("tcp", "xarn", "ws"), [](const auto& row) { return row.param; });

TEST_P(Benchmark, TouchesNothingWhateverItIsGiven) {
    tree.write("protected");
    tree.write("ro/inner/f");
    chmod((tree / "protected").c_str(), 0444);
    chmod((tree / "ro/inner").c_str(), 0555);
    start_unprivileged_server();
    const Words before = tree.list();
    std::string yes;
    for (int answer = 0; answer < 20; ++answer)
        yes += "y\n";
    const std::tuple<Words, std::string, const char*> cases[] = {
        {{"-n", "0:0", "-R", at("d"), also("a"), also("protected"), also("ro")}, "", "EXIT 0 REASON 0000"},
        {{"-n", "0:0", "-R", "-i", at("d")}, yes, "EXIT 0 REASON 0000"},
        {{"-n", "0:0", "-R", "-I", at("ro")}, yes, "EXIT 0 REASON 0000"},
        {{"-n", "0:0", "-R", "-i", "-f", at("ro")}, "", "EXIT 0 REASON 0000"},
        {{"-n", "0:0", "-d", at("d/empty")}, "", "EXIT 0 REASON 0000"},
        {{"-n", "0:0", at("protected")}, yes, "EXIT 0 REASON 0000"},
        {{"-n", "0:0", at("d/dangling")}, "", "EXIT 0 REASON 0000"},
        {{"-n", "0:0", at("missing")}, "", "EXIT 90 REASON A001"},
        {{"-n", "0:0", at("d")}, "", "EXIT 90 REASON A009"},
        {{"-n", "0:0", "-R", at("d/out/")}, "", "EXIT 90 REASON AFFE"},
        {{"-n", "0:0", "-R", at("../" + outside.path().substr(outside.path().rfind('/') + 1))},
         "",
         "EXIT 90 REASON AFFE"},
        {{"-n", "5:1", "-R", at("d"), also("a"), also("missing"), also("ro")}, "", "EXIT 0 REASON 0000"},
        {{"-n", "5:1", "-R", "-i", at("ro")}, yes, "EXIT 0 REASON 0000"},
        {{"-n", "5:1", "-d", at("d/empty")}, "", "EXIT 90 REASON A009"},
        {{"-n", "5:1", "-R", at("d/out/")}, "", "EXIT 90 REASON AFFE"},
    };
    for (const auto& [arguments, typed, last_line] : cases) {
        TreeWatch watch(tree.path());
        TreeWatch watch_outside(outside.path());
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_TRUE(ended(kdel(arguments, typed), last_line));
        EXPECT_THAT(watch.changes(), IsEmpty());
        EXPECT_THAT(watch_outside.changes(), IsEmpty());
    }
    EXPECT_EQ(tree.list(), before);
}

// What a removal would find, it finds: the links themselves and not what they lead to, and nothing outside the tree.
TEST_P(Benchmark, WithoutFilesWalksTheTreeAsARemovalWould) {
    const TempDir beside;
    beside.write("x");
    const std::string beside_name = beside.path().substr(beside.path().rfind('/') + 1);
    for (const Words& options : {Words{"-R"}, Words{"-R", "-i", "-f"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        const Words targets{at("d"), also("a"), also("../" + beside_name)};
        EXPECT_TRUE(ended(kdel(Words{"-n", "0:0"} + options + targets), "EXIT 90 REASON AFFE"));
        const Words walked = entries();
        EXPECT_TRUE(ended(kdel(options + targets), "EXIT 90 REASON AFFE"));
        EXPECT_EQ(walked, entries());
        EXPECT_THAT(tree.list(), IsEmpty());
        plant();
    }
    EXPECT_THAT(outside.list(), ElementsAre("precious"));
    EXPECT_THAT(beside.list(), ElementsAre("x"));
}

TEST_P(Benchmark, MakesUpTheFilesOfEachDirectory) {
    const Outcome outcome = kdel({"-n", "3:4096", "-R", "-I", at("d"), also("a"), also("missing")}, "y\n");
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(entries(), ElementsAre("OK 0000 FR TARGET0 ./file_nodiskio_0", "OK 0000 FR TARGET0 ./file_nodiskio_1",
                                       "OK 0000 FR TARGET0 ./file_nodiskio_2", "OK 0000 FR TARGET1 a",
                                       "OK 0000 FR TARGET2 missing"));
    EXPECT_EQ(outcome.out.find("[yes/no]"), outcome.out.rfind("[yes/no]"));
    EXPECT_THAT(outcome.out, testing::HasSubstr("Remove file : ./file_nodiskio_0 ? [yes/no]"));
}

}  // namespace
}  // namespace test

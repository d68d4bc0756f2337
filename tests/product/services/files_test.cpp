/*
 * Tests the product's file handling, largely on real temporary directories: listing and inspecting
 * files, composing the paths of statistics files, and generating unique names. A KivFile needs a
 * loaded path before use; its listing is a cursor that list() restarts and next() moves along. The
 * test that starts a system and may change the effective group does so in a child process, so the
 * others don't notice.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "product/services/file.h"
#include "product/services/statistics_recorder.h"
#include "product/services/util/unique_file_generator.h"
#include "tests/support/process.h"
#include "tests/support/started_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace {

using _kiv::_rt::KivFile;
using _kiv::util::KivuUniqueFileGenerator;
using testing::ElementsAre;
using testing::MatchesRegex;
using testing::UnorderedElementsAre;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using Parameters = _kiv::util::KivuStatisticsRecorderDefaultParameters;

std::vector<std::string> names_in(KivFile& directory) {
    std::vector<std::string> names;
    // Asking twice shows that has_next() doesn't use up an entry; if it did, names would be lost.
    while (directory.has_next() && directory.has_next())
        names.push_back(directory.next()->get_name());
    return names;
}

TEST(ProductFile, ListsWhatTheFilterAccepts) {
    struct KeysOnly : _kiv::_rt::KivFilenameFilter {
        bool accept(const KivFile&, const std::string& name) override { return name.ends_with(".key"); }
    } filter;
    const test::TempDir folder;
    for (const char* name : {"a.key", "b.txt", "c.key"})
        folder.write(name);
    KivFile directory(folder.path());

    directory.list_filtered(&filter);
    EXPECT_THAT(names_in(directory), UnorderedElementsAre("a.key", "c.key"));
    EXPECT_EQ(directory.next(), nullptr);

    directory.list();
    ASSERT_TRUE(directory.has_next());
    directory.skip_remaining();
    EXPECT_FALSE(directory.has_next());

    // A new list() starts over, without the earlier filter or skip, so all three files come back.
    directory.list();
    EXPECT_EQ(names_in(directory).size(), 3U);
}

TEST(ProductFile, TellsABrokenLink) {
    const test::TempDir folder;
    EXPECT_FALSE(KivFile(folder.write("file")).is_broken_symbolic_link());
    EXPECT_FALSE(KivFile(folder.make_link("sound", "file")).is_broken_symbolic_link());
    // A link counts as broken only if it exists itself, so a missing path gives false.
    EXPECT_FALSE(KivFile(folder / "missing").is_broken_symbolic_link());
    EXPECT_TRUE(KivFile(folder.make_link("broken", "missing")).is_broken_symbolic_link());
}

TEST(ProductFile, IsOfNoUseUntilItIsLoaded) {
    KivFile file;
    EXPECT_FALSE(file.clone()->has_file());
    EXPECT_THROW(file.remove(), ZeltIllegalStateException);
    EXPECT_THROW(file.list(), ZeltIllegalStateException);
    // An unloaded file raises the state exception when called itself, but the argument exception
    // when passed to another.
    EXPECT_THROW(KivFile("a").equals(file), ZeltIllegalArgumentException);
    EXPECT_THROW(KivFile::create(&file), ZeltIllegalArgumentException);
    EXPECT_EQ(test::thrown_by([&] { file.touch(); }).get_message(), "No file is loaded yet.");

    file.load("/a");
    EXPECT_EQ(file.get_parent_file()->get_path(), "/");
    EXPECT_EQ(file.get_parent_file()->get_parent_file(), nullptr);
}

TEST(StatisticsPath, LiesInTheWorkingDirectoryByDefault) {
    EXPECT_EQ(Parameters().get_statistics_path("application"), "./.kiv.statistics.application");
    EXPECT_EQ(Parameters("", true, "run").get_statistics_path("application"), "./run..statistics.application");

    // The suffix comes last, after the component, and no_suffix drops it for a single call.
    const Parameters suffixed("", "night");
    EXPECT_EQ(suffixed.get_statistics_path("transport.tcp"), "./.kiv.statistics.transport.tcp.night");
    EXPECT_EQ(suffixed.get_statistics_path("application", {.no_suffix = true}), "./.kiv.statistics.application");
}

TEST(StatisticsPath, ALocationIsAPrefixOrTheDirectoryOfAMultiRun) {
    const test::TempDir folder;
    // Here x/stat is a prefix, to which the component is added after a dot. In a multi-run, y/z is
    // a directory that holds the files.
    EXPECT_EQ(Parameters(folder / "x/stat").get_statistics_path("application"), folder / "x/stat.application");
    EXPECT_EQ(Parameters(folder / "y/z", true, "run").get_statistics_path("application"),
              folder / "y/z/run.statistics.application");
    // Asking for a path creates its missing directories, but not the statistics file.
    EXPECT_THAT(folder.list(), ElementsAre("x/", "y/", "y/z/"));

    const std::string relative = Parameters("stat").get_statistics_path("application");
    EXPECT_EQ(relative, Parameters("./stat").get_statistics_path("application"));
    EXPECT_EQ(KivFile(relative).get_normalized_path(), KivFile("stat.application").get_absolute_path());

    EXPECT_THROW(Parameters(folder.write("file") + "/stat").get_statistics_path("application"),
                 zelt::_rt::ZeltException);
}

TEST(StatisticsPath, AServiceCanKeepEachUsersApart) {
    test::Process child([] {
        const test::StartedSystem system(test::StartedSystem::Side::kServer,
                                         {.service_mode = true, .per_user_statistics = true});
        const auto path = [] { return Parameters().get_statistics_path("k"); };
        // Root gets no user suffix under its starting group; after setegid(100) the same call has
        // to end in 0_100. Another user with uid and gid 1000 gets 1000_1000 at once. Exit status
        // 2 means that the part for root failed, 1 that the suffix is wrong.
        if (geteuid() == 0 && (path() != "./.kiv.statistics.k" || setegid(100) != 0))
            return 2;
        return path() == "./.kiv.statistics.k." + std::to_string(geteuid()) + "_" + std::to_string(getegid()) ? 0 : 1;
    });
    EXPECT_EQ(child.wait().status, 0);
}

TEST(UniqueFile, IsNamedAfterTheTimeAndNeverHandedOutTwice) {
    const test::TempDir folder;
    std::vector<std::string> locks;
    for (int i = 0; i < 50; ++i) {
        const std::string name =
            KivuUniqueFileGenerator::generate({.directory = folder / "runs", .prefix = "kiv.mr.", .lock = true});
        // Names resolve to milliseconds and the process id, so quick calls can collide; an empty
        // result is therefore accepted. A name returned twice would put a duplicate into locks and
        // fail the comparison with the directory.
        if (!name.empty())
            locks.push_back(name + ".lock");
    }
    EXPECT_THAT(folder.list("runs"), testing::UnorderedElementsAreArray(locks));
    EXPECT_THAT(locks.front(),
                MatchesRegex("kiv\\.mr\\.[0-9]{8}_[0-9]{6}_[0-9]{3}\\." + std::to_string(getpid()) + "\\.lock"));

    struct stat status {};
    ASSERT_EQ(stat((folder / ("runs/" + locks.front())).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0400U);
}

TEST(UniqueFile, AnyOtherFailureIsAnError) {
    const test::TempDir folder;
    // A regular file in place of the directory has to surface as ENOTDIR, not as an empty name.
    const auto failure = test::thrown_by<zelt::_rt::ZeltStdException>(
        [&] { KivuUniqueFileGenerator::generate({.directory = folder.write("file")}); });
    EXPECT_EQ(failure.get_error_code(), ENOTDIR);
}

}  // namespace

// What a remove does to the disk, and what it says it did.

#include <filesystem>

#include "tests/operation/remove/whole/fixture.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

struct Case {
    const char* name;
    Texts before;
    std::string_view options;
    Texts targets;
    proto::Reason reason;
    Texts lines;
    Texts after;
};

// clang-format off
const Case kCases[] = {
    {"OneFile", {"a", "b"}, "", {"a"}, 0, {"OK 0000 FR a"}, {"b"}},
    {"SeveralTargets", {"a", "b", "c"}, "", {"a", "~/c"}, 0, {"OK 0000 FR TARGET0 a", "OK 0000 FR TARGET1 c"}, {"b"}},
    {"MissingTargetEvenWithForce", {"a"}, "f", {"b"}, 0xA001, {}, {"a"}},
    {"DirectoryWithoutOptions", {"d/a"}, "", {"d"}, 0xA009, {}, {"d/", "d/a"}},
    {"EmptyDirectoryButNotItsParent", {"p/d/"}, "d", {"p/d"}, 0, {"OK 0000 FR ./"}, {"p/"}},
    {"Tree", {"p/dir/a", "p/dir/sub/b"}, "R", {"p/dir"}, 0, {"OK 0000 FR ./a", "OK 0000 FR ./sub/b"}, {"p/"}},
    {"TreeWithPrompts", {"dir/a", "dir/sub/b"}, "Ri", {"dir"}, 0,
     {"OK 0000 DE ./", "OK 0000 FR ./a", "OK 0000 DE ./sub/", "OK 0000 FR ./sub/b", "OK 0000 DX ./sub/", "OK 0000 DX ./"},
     {}},
    {"LinkAsTarget", {"d/a", "l>d"}, "R", {"l"}, 0, {"OK 0000 FR l"}, {"d/", "d/a"}},
    {"LinksInATree", {"d/a", "t/l>../d", "t/dangling>none"}, "R", {"t"}, 0,
     {"OK 0000 FR ./l", "OK 0000 FR ./dangling"}, {"d/", "d/a"}},
    {"FileNamedLikeAPattern", {"*", "a", "e/"}, "R", {"*"}, 0, {"OK 0000 FR *"}, {"a", "e/"}},
    {"PatternThatNamesNothing", {"a.txt"}, "R", {"*.txt"}, 0xA001, {}, {"a.txt"}},
    {"TildeAndAName", {"~x", "x"}, "", {"~x"}, 0, {"OK 0000 FR ~x"}, {"x"}},
    {"NameThatWouldForgeALine", {"d/a\nEXIT 0"}, "R", {"d"}, 0, {"OK 0000 FR ./a\\nEXIT 0"}, {}},
    {"EntryThatIsNoUtf8", {"d/a\xFF"}, "R", {"d"}, 0, {"OK 0000 FR ./a\\xFF"}, {}},
    {"EmptyTarget", {"a"}, "R", {""}, 0x9009, {}, {"a"}},
};
// clang-format on

class Removing : public WholeRemove, public testing::WithParamInterface<Case> {};

TEST_P(Removing, LeavesTheRestAndSaysWhatWent) {
    const Case& given = GetParam();
    const auto has = [&](char option) { return given.options.find(option) != std::string_view::npos; };
    plant(given.before);
    request.set_force(has('f'));
    request.set_recursive(has('R'));
    request.set_del_empty_dir(has('d'));
    request.set_prompt_every(has('i'));

    EXPECT_EQ(remove(given.targets), given.reason);
    EXPECT_EQ(server.get(), given.reason);
    EXPECT_THAT(lines_without_ids(), UnorderedElementsAreArray(given.lines));
    EXPECT_EQ(left(), given.after);
}

INSTANTIATE_TEST_SUITE_P(Whole, Removing, testing::ValuesIn(kCases), [](const auto& each) { return each.param.name; });

class Outside : public WholeRemove, public testing::WithParamInterface<const char*> {};

TEST_P(Outside, NothingGoesAndNoNameIsShown) {
    disk.write("outside/x");
    plant({"link>../outside"});
    request.set_recursive(true);

    EXPECT_EQ(remove({disk / GetParam()}), reason::kFileSkipped);
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_TRUE(disk.has("outside/x"));
}

INSTANTIATE_TEST_SUITE_P(TheRoot, Outside,
                         testing::Values("root/../outside/x", "root/link/x", "root/link/../outside/x", "outside"));

TEST_F(WholeRemove, ARootWithoutTheRightKeepsItsFiles) {
    plant({"a"});
    may_delete = false;

    EXPECT_EQ(remove({"a"}), reason::kPermissionDenied);
    EXPECT_THAT(lines(), ElementsAre("NG A003 FR 00000001 a"));
    EXPECT_THAT(left(), ElementsAre("a"));
}

class Unsendable : public WholeRemove, public testing::WithParamInterface<Texts> {};

TEST_P(Unsendable, TargetFailsTheRunBeforeAnythingGoes) {
    plant({"a", "dir/b"});
    request.set_recursive(true);
    for (const std::string& target : GetParam())
        request.add_target(target);

    EXPECT_THROW(connect(), zelt::_rt::ZeltException);
    EXPECT_NE(server.get(), reason::kNone);
    EXPECT_THAT(left(), ElementsAre("a", "dir/", "dir/b"));
}

INSTANTIATE_TEST_SUITE_P(Whole, Unsendable,
                         testing::Values(Texts{std::string("dir/\0x", 6)}, Texts{"a", std::string("dir/\0x", 6)},
                                         Texts{"a", ""}, Texts{"a", "dir" + std::string(65'520, '/')},
                                         Texts{"dir" + std::string(65'536, '/')}));

TEST_F(WholeRemove, SendsTheTargetsThatFitNoFirstRequestLater) {
    Texts targets;
    for (int i = 0; i < 1500; ++i)
        targets.push_back(std::string(150, 'n') + std::to_string(i));
    plant(targets);

    EXPECT_EQ(remove(targets), reason::kNone);
    EXPECT_THAT(left(), IsEmpty());
    EXPECT_EQ(lines().size(), targets.size());
    EXPECT_THAT(lines_without_ids(), testing::Contains("OK 0000 FR TARGET1499 " + targets.back()));
}

TEST_F(WholeRemove, ABenchmarkReportsMoreEntriesThanAreEverAliveAndRemovesNone) {
    constexpr std::uint32_t kCount = 12'000;
    plant({"dir/a"});
    request.set_recursive(true);
    request.set_no_disk_io(true);
    request.set_benchmark({.file_count = kCount});

    EXPECT_EQ(remove({"dir"}), reason::kNone);
    const Texts written = lines_without_ids();
    ASSERT_EQ(written.size(), kCount);
    EXPECT_EQ(written.front(), "OK 0000 FR ./file_nodiskio_0");
    EXPECT_EQ(written.back(), "OK 0000 FR ./file_nodiskio_11999");
    EXPECT_THAT(left(), ElementsAre("dir/", "dir/a"));
}

TEST_F(WholeRemove, ABenchmarkWithPromptsLeavesAnEmptyDirectory) {
    plant({"dir/"});
    request.set_recursive(true);
    request.set_prompt_every(true);
    request.set_no_disk_io(true);
    request.set_benchmark({.file_count = 10, .file_size = 1});

    EXPECT_EQ(remove({"dir"}), reason::kNone);
    EXPECT_THAT(left(), ElementsAre("dir/"));
}

TEST_F(WholeRemove, NoToTheFirstQuestionLeavesEverything) {
    plant({"dir/a", "dir/sub/b"});
    request.set_recursive(true);
    request.set_prompt_every(true);
    user.answer = [](const Question&) { return false; };

    EXPECT_EQ(remove({"dir"}), reason::kRemovalDeclined);
    EXPECT_THAT(user.asked, ElementsAre("./"));
    EXPECT_THAT(lines(), testing::Each(testing::StartsWith("OK 2C03")));
    EXPECT_THAT(left(), ElementsAre("dir/", "dir/a", "dir/sub/", "dir/sub/b"));
}

TEST_F(WholeRemove, AFileThatGoesDuringItsPromptIsAFailure) {
    plant({"a"});
    request.set_prompt_every(true);
    user.answer = [&](const Question&) { return std::filesystem::remove(root + "/a"); };

    EXPECT_EQ(remove({"a"}), reason::kFileNotFound);
    EXPECT_THAT(lines(), ElementsAre("NG A001 FR 00000001 a"));
}

TEST_F(WholeRemove, ADirectorySwappedForALinkDuringAPromptLeadsNowhere) {
    plant({"dir/sub/b", "precious/b"});
    request.set_recursive(true);
    request.set_prompt_every(true);
    user.answer = [&](const Question& question) {
        if (question.get_path() == "./sub/b") {
            std::filesystem::rename(root + "/dir/sub", root + "/moved");
            plant({"dir/sub>../precious"});
        }
        return true;
    };

    EXPECT_TRUE(reason::is_error(remove({"dir"})));
    EXPECT_TRUE(disk.has("root/precious/b"));
}

}  // namespace
}  // namespace test

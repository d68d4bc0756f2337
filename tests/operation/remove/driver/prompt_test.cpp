/*
 * Runs removals on a temporary tree and compares the questions put, the result lines written and
 * the names left on disk. Where user_ is set it plays the person at the prompt, and in some tests
 * it also changes the tree before it answers. The two terminal tests take the fixture's handler
 * away between prepare and start, so the prompts appear on standard output and the answers come
 * from standard input. One test steps the walk by hand, without a client or a server.
 */
#include <sys/stat.h>

#include <filesystem>

#include "tests/operation/remove/driver/remove_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/standard_input.h"
#include "tests/support/standard_output.h"

namespace test {
namespace {

namespace fs = std::filesystem;

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;

using RemoveAsking = RemoveFixture;

TEST_F(RemoveAsking, AsksOnTheWayInAndOutOfEveryDirectoryThatHasEntries) {
    make({"dir/sub/b"});
    EXPECT_EQ(run({{"dir"}, kRecursiveAsking}), 0);
    // A directory with entries is asked about before and after its contents, so one file two
    // levels down makes five questions: two going in, one for the file and two coming out.
    EXPECT_THAT(questions_, ElementsAre("enter ./", "enter ./sub/", "./sub/b", "leave ./sub/", "leave ./"));
    EXPECT_THAT(lines(), ElementsAre("OK 0000 DE ./", "OK 0000 DE ./sub/", "OK 0000 FR ./sub/b", "OK 0000 DX ./sub/",
                                     "OK 0000 DX ./"));
    // The server records only the file, under its absolute path. Its id is 3 because "./" and
    // "./sub/" were entered before it.
    EXPECT_THAT(lines_of(records_.read("server")), ElementsAre("OK 0000 FR 00000003 " + tree_ / "dir/sub/b"));
    EXPECT_THAT(tree_.list(), IsEmpty());
}

TEST_F(RemoveAsking, DecliningToEnterSparesEverythingInsideWithoutAFurtherQuestion) {
    make({"dir/a", "dir/sub/b", "dir/empty/", "next"});
    // Only "next" gets a yes, so the walk of "dir" is declined at its first question while the
    // second target still goes.
    user_ = [](const Question& question) { return question.get_path() == "next"; };
    EXPECT_EQ(run({{"dir", "next"}, kRecursiveAsking}), 0);
    EXPECT_THAT(questions_, ElementsAre("enter ./", "next"));
    // The spared entries are still reported one by one: two lines each for "dir" and "dir/sub",
    // one for the empty directory and one for each of the files a and b.
    EXPECT_THAT(lines(), testing::Contains(testing::StartsWith("OK 2C03")).Times(7));
    EXPECT_THAT(tree_.list(), ElementsAre("dir/", "dir/a", "dir/empty/", "dir/sub/", "dir/sub/b"));
}

TEST_F(RemoveAsking, ADirectoryGoesOnlyWithItsOwnYesAndIsNotCalledRemovedWhileItStays) {
    make({"dir/sub/b"});
    // Says no to one question only, "leave ./sub/". Entering, the file itself and "leave ./" all
    // get a yes.
    user_ = [](const Question& question) { return !question.is_leaving_directory() || question.get_path() == "./"; };
    EXPECT_EQ(run({{"dir"}, kRecursiveAsking}), 0);
    // The yes for "./" cannot be carried out, since "sub" is still in it: the declined directory
    // is reported with 2C03, its parent as a failure with AFFF.
    EXPECT_THAT(lines(), testing::IsSupersetOf({"OK 2C03 DX ./sub/", "NG AFFF DX ./"}));
    EXPECT_THAT(tree_.list(), ElementsAre("dir/", "dir/sub/"));
}

TEST_F(RemoveAsking, TheOptionsDecideWhatIsAsked) {
    // Each row holds the options, the questions they should lead to and the names left afterwards.
    // Since "a" is always answered with no, it stays in just those rows where it is asked about;
    // with force nothing is asked and all three go.
    const std::tuple<RemoveOptions, Lines, Lines> cases[] = {
        {{}, {"c (protected)"}, {}},
        {{.prompt_every = true}, {"a", "b", "c (protected)"}, {"a"}},
        {{.prompt_once = true}, {"a", "b"}, {"a"}},
        {{.prompt_every = true, .prompt_once = true}, {"a", "b", "c (protected)"}, {"a"}},
        {{.force = true, .prompt_every = true}, {}, {}},
    };
    user_ = [](const Question& question) { return question.get_path() != "a"; };
    for (const auto& [options, asked, left] : cases) {
        make({"a", "b", "c"});
        // Without its write bit "c" counts as protected, which holds only because the fixture has
        // given up root's rights.
        chmod((tree_ / "c").c_str(), 0400);
        EXPECT_EQ(run({{"a", "b", "c"}, options}), 0);
        EXPECT_EQ(questions_, asked);
        EXPECT_EQ(tree_.list(), left);
    }
}

TEST_F(RemoveAsking, AProtectedDirectoryThatIsOpenedUpAtThePromptTakesItsEmptiedParentAlong) {
    make({"dir/locked/x"});
    chmod((tree_ / "dir/locked").c_str(), 0500);
    // The answer is yes only if the chmod worked. Without the write bit on "locked", x could not
    // be unlinked, and neither directory would become empty.
    user_ = [&](const Question&) { return chmod((tree_ / "dir/locked").c_str(), 0700) == 0; };
    EXPECT_EQ(run({{"dir"}, kRecursive}), 0);
    // Both questions say "(protected)" although the mode is already 0700 when the second one is
    // put.
    EXPECT_THAT(questions_, ElementsAre("enter ./locked/ (protected)", "leave ./locked/ (protected)"));
    EXPECT_THAT(tree_.list(), IsEmpty());
}

TEST_F(RemoveAsking, WhatChangesWhileAQuestionIsOpenIsReportedAndNotRemoved) {
    const auto move = [&](const char* from, const char* to) { fs::rename(tree_ / from, tree_ / to); };
    const auto link = [&](const char* name, const char* to) { tree_.make_link(name, tree_ / to); };
    // Each row holds a change made while the question is open, the line expected and a file or
    // directory that must survive. In the rows with links or a swapped directory, the path t/a/b/x
    // still leads to an x after the change, so a removal that simply followed the path again would
    // delete the survivor. The last row puts a directory where the file was.
    const std::tuple<std::function<void()>, const char*, const char*> cases[] = {
        {[&] { move("t/a/b/x", "t/moved"); }, "NG A001 FR x", "t/moved"},
        {[&] { move("t/a/b", "t/moved"), link("t/a/b", "t/other/b"); }, "NG A001 FR x", "t/other/b/x"},
        {[&] { move("t/a", "t/moved"), link("t/a", "t/other"); }, "NG A001 FR x", "t/other/b/x"},
        {[&] { move("t/a", "t/moved"), link("t/a", "t/moved"); }, "NG A001 FR x", "t/moved/b/x"},
        {[&] { move("t/a", "t/moved"), move("t/other", "t/a"); }, "NG A001 FR x", "t/a/b/x"},
        {[&] { move("t/a/b/x", "t/moved"), make({"t/a/b/x/"}); }, "NG FFFF FR x", "t/a/b/x"},
    };
    for (const auto& [change, line, survivor] : cases) {
        SCOPED_TRACE(survivor);
        // Clears the links and moved names of the previous row, which would otherwise get in the
        // way of the next one.
        fs::remove_all(tree_ / "t");
        make({"t/a/b/x", "t/other/b/x"});
        user_ = [meddle = change](const Question&) { return meddle(), true; };
        // A failure of a single entry shows in its line, not in the result of the run, which stays
        // 0.
        EXPECT_EQ(run({{"t/a/b/x"}, {.prompt_every = true}}), 0);
        EXPECT_THAT(lines(), ElementsAre(line));
        EXPECT_TRUE(tree_.has(survivor));
    }
}

TEST_F(RemoveAsking, ASubdirectoryThatBecomesALinkBeforeTheWalkEntersItIsNotFollowed) {
    make({"dir/sub/x", "other/x"});
    const _kiv::driver::KivdDocumentRoots roots;
    _kiv::util::KivuSequenceGenerator ids;
    initiator::FilePointer spare;
    const initiator::WalkSettings settings{kRecursiveAsking, false, kLongestPath, roots, ids, spare};
    const initiator::KivdriTarget target(tree_ / "dir", 0, "dir");
    const initiator::Site site = target.locate(roots);
    // Calling perform directly lets the swap fall exactly between two steps of the walk.
    initiator::KivdriFileFinderContext context(settings, target, site, target.open_listing(site));

    // By now "sub" has been listed as a directory.
    ASSERT_TRUE(context.perform().entry->get_traits().entering_directory);
    fs::remove_all(tree_ / "dir/sub");
    // A relative link is resolved from the directory that holds it, so this one leads to "other"
    // beside "dir", where an x is waiting as well.
    tree_.make_link("dir/sub", "../other");

    const auto step = context.perform();
    // No child means that the walk does not go down into "other"; the entry carries the refusal
    // instead.
    ASSERT_FALSE(step.child);
    EXPECT_EQ(step.entry->get_refusal(), 0xA001);
}

// The question that the abort ends gets no answer: a "no" could reach the server before the abort's signal, and close
// its run as declined.
TEST_F(RemoveAsking, AnAbortEndsAQuestionThatIsOpenOnTheTerminal) {
    make({"a"});
    const StandardInput nobody_types;
    const StandardOutput terminal;
    prepare({{"a"}, {.prompt_every = true}});
    // Has to come after prepare, which installs the fixture as the handler, and before start.
    client_->set_confirmation_handler(nullptr);
    start();
    // Shown, and so open: an abort that comes before that shows nothing at all.
    ASSERT_TRUE(eventually([&] { return terminal.written() == "Remove file : a ? [yes/no] "; }));

    client_->abort(0x9FFD, KivdrResponder::Notify::kYes);
    EXPECT_EQ(finish(), 0x9FFD);
    EXPECT_EQ(terminal.written(), "Remove file : a ? [yes/no] \n");
    // The abort is made on the client, yet both sides must end with its reason.
    EXPECT_EQ(server_->get_result_reason(), 0x9FFD);
    EXPECT_EQ(client_link_->answers_taken, 0);
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_TRUE(tree_.has("a"));
}

TEST_F(RemoveAsking, TheTerminalShowsEachKindOfEntryAndTakesOneWholeLineForEach) {
    // Printed raw, the escape sequence would clear the terminal line and the newline would let the
    // rest of the name pass for a line of its own. Both must appear escaped, in the prompt and in
    // the result line.
    make({"dir/\x1B[2Ka\nEXIT 0", "empty/", "b", "c", "d"});
    chmod((tree_ / "b").c_str(), 0400);
    // Six lines for seven questions. "y", "YES" and "yes" remove "dir" with its file, and "yup"
    // also counts as a yes and removes "empty". The line of 99 n's and a y answers only the
    // question for b, with a no; " y" is a no for c because of its leading space.
    StandardInput input("y\nYES\nyes\nyup\n" + std::string(99, 'n') + "y\n y\n");
    // The question for d meets the end of the input, which counts as a no rather than leaving the
    // run waiting.
    input.close();

    testing::internal::CaptureStdout();
    prepare({{"dir", "empty", "b", "c", "d"}, kRecursiveAsking});
    client_->set_confirmation_handler(nullptr);
    start();
    EXPECT_EQ(finish(), 0);

    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Enter into direcotry to remove : ./ ? [yes/no] Remove file : ./\\x1B[2Ka\\nEXIT 0 ? [yes/no] "
              "Remove directory : ./ ? [yes/no] Remove directory : ./ ? [yes/no] "
              "Remove write-protected file : b ? [yes/no] Remove file : c ? [yes/no] Remove file : d ? [yes/no] \n");
    EXPECT_THAT(lines(), testing::AllOf(SizeIs(7), testing::Contains("OK 0000 FR TARGET0 ./\\x1B[2Ka\\nEXIT 0")));
    EXPECT_THAT(tree_.list(), UnorderedElementsAre("b", "c", "d"));
}

}  // namespace
}  // namespace test

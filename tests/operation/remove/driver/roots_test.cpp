/*
 * Checks what document roots permit when targets lie inside, outside, above or across them. Each
 * test builds a tree, registers roots with add_root and compares the reason the client received,
 * or the result of the run, with the names left on disk. A refusal for lying outside travels with
 * an entry as 0xAFFE while the run itself still returns 0.
 */
#include "tests/operation/remove/driver/remove_fixture.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using RemoveInRoots = RemoveFixture;

TEST_F(RemoveInRoots, WhatLiesOutsideSurvivesAndGetsOneAnswerWhateverItIs) {
    make({"R/", "R2/x", "outside/x", "outside/dir/secret"});
    // Leads out of the root: seen from R, "../outside" is the directory beside it.
    tree_.make_link("R/link", "../outside");
    tree_.make_link("R/dangling", "../outside/missing");
    tree_.make_link("to_root", "R");
    add_root("R");
    const Lines before = tree_.list();

    // The targets leave the root by different ways. "R2/x" merely begins with the same letter as
    // R, "to_root" is a name outside R even though it points to it, and "R/link/../R2/x" goes
    // through the link to "outside", up to the top of the tree and down into R2.
    for (const char* target :
         {"outside/x", "outside/dir", "outside/missing", "outside/missing/x", "R2/x", "to_root", "R/../outside/x",
          "R/link/x", "R/link/", "R/link/.", "R/link/../R2/x", "R/dangling/", "R/dangling/x"}) {
        for (const RemoveOptions options : {RemoveOptions{}, kRecursive}) {
            SCOPED_TRACE(target);
            EXPECT_EQ(run({{target}, options}), 0);
            EXPECT_EQ(last_reason_sent_, 0xAFFE);
            // One path and one reason for every target, so the client cannot tell an existing name
            // outside from a missing one.
            EXPECT_EQ(paths_sent_.size(), 1u);
            EXPECT_THAT(lines(), IsEmpty());
            EXPECT_EQ(tree_.list(), before);
        }
    }
    // Inside the root a missing name may be reported as such, and then it becomes the result of
    // the run.
    EXPECT_EQ(run({{"R/missing/"}}), 0xA001);
}

TEST_F(RemoveInRoots, APathThatStopsInsideARootIsMissingOrRefusedWhereverItStops) {
    make({"R/file", "R/dir/", "R/secret/x", "outside/"});
    add_root("R");
    const Lines before = tree_.list();
    chmod((tree_ / "R/secret").c_str(), 0);

    // Paths are followed step by step, not shortened as text. "R/missing/../file" would shorten to
    // an existing file and "R/dir/missing/../../../outside" to a name outside R, but both stop at
    // "missing" and get 0xA001. "R/secret/x/y" stops at a directory that may not be searched,
    // hence 0xA003.
    const std::pair<const char*, Reason> cases[] = {
        {"R/missing/x", 0xA001},  {"R/dir/missing/deeper/x", 0xA001}, {"R/file/x", 0xA001},
        {"R/file/.", 0xA001},     {"R/missing/../file", 0xA001},      {"R/dir/missing/../../../outside", 0xA001},
        {"R/secret/x/y", 0xA003},
    };
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(run({{target}, kRecursive}), reason);
    }
    // Gives the rights back before the listing, which could not look into "secret" otherwise.
    chmod((tree_ / "R/secret").c_str(), 0700);
    EXPECT_EQ(tree_.list(), before);
}

TEST_F(RemoveInRoots, ARootIsKnownByItsRealPathAndALinkInItMayGo) {
    make({"real/a", "real/b", "outside/x"});
    tree_.make_link("R", "real");
    tree_.make_link("real/link", "../outside");
    add_root("R");

    // The root was added as "R", a link to "real", yet "real/b" is accepted too. For "R/link" the
    // link itself is removed, and "outside/x" behind it stays.
    EXPECT_EQ(run({{"R/a", "real/b", "R/link"}, kRecursive}), 0);
    EXPECT_THAT(tree_.list(), ElementsAre("R", "outside/", "outside/x", "real/"));
}

TEST_F(RemoveInRoots, ATargetAboveARootLosesOnlyTheRootAndGivesNoOtherNameAway) {
    add_root("srv/data");
    for (const RemoveOptions options : {kRecursive, kRecursiveAsking}) {
        make({"srv/data/x", "srv/private/secret", "srv/note"});
        EXPECT_EQ(run({{"srv"}, options}), 0);
        EXPECT_EQ(last_reason_sent_, 0xAFFE);
        // The client may learn the names of the target, the root and what is in the root;
        // "private" and "note" must not reach it.
        EXPECT_THAT(paths_sent_, testing::Each(testing::AnyOf("./", "./data/", "./data/x")));
        // The server's own record names them.
        EXPECT_THAT(lines(false, "server"),
                    UnorderedElementsAre("NG AFFE FR " + tree_ / "srv/private", "NG AFFE FR " + tree_ / "srv/note",
                                         "OK 0000 FR " + tree_ / "srv/data/x"));
        // The root directory itself is gone as well, so the second round has to make it again.
        EXPECT_THAT(tree_.list("srv"), ElementsAre("note", "private/", "private/secret"));
    }
}

TEST_F(RemoveInRoots, AnEmptiedDirectoryAboveTheRootStays) {
    make({"srv/data/x"});
    add_root("srv/data");
    EXPECT_EQ(run({{"srv"}, kRecursive}), 0);
    EXPECT_EQ(last_reason_sent_, 0xAFFE);
    // Removing the root leaves "srv" empty, but "srv" lies above the root and is therefore not
    // covered by its right.
    EXPECT_THAT(tree_.list(), ElementsAre("srv/"));
}

TEST_F(RemoveInRoots, ARootWithoutTheRightRefusesAllButWhatAnotherRootGrants) {
    make({"R/x", "R/open/y"});
    add_root("R", /*may_delete=*/false);
    add_root("R/open");
    EXPECT_EQ(run({{"R"}, kRecursive}), 0);
    // The inner root decides for "open" and its contents, the outer one for x. R stays because x
    // is still in it.
    EXPECT_THAT(lines(), UnorderedElementsAre("NG A003 FR ./x", "OK 0000 FR ./open/y"));
    EXPECT_THAT(tree_.list("R"), ElementsAre("x"));
}

class RemoveForOldPeer : public RemoveFixture {
protected:
    RemoveForOldPeer() : RemoveFixture(_kiv::proto::version::KivpProtocolVersion::make(1, 2)) {}
};

TEST_F(RemoveForOldPeer, EndsWithoutModuleNoticesAndIsRefusedOnlyAfterItHasBeenAsked) {
    make({"R/dir/a", "outside"});
    add_root("R");
    on_request_ = [](FileRequest& entry) {
        // For this peer a reason may come only with a notification; an entry of another kind that
        // carried one would fail here.
        EXPECT_TRUE(entry.kind == FileRequest::Kind::kNotification || !entry.reason);
    };
    EXPECT_EQ(run({{"R/dir", "outside"}, kRecursive}), 0);
    EXPECT_EQ(last_reason_sent_, 0xAFFE);
    EXPECT_THAT(tree_.list(), ElementsAre("R/", "outside"));

    make({"R/dir/a"});
    // Here the failure is the result of the run itself, whereas the refusal of "outside" above
    // left that at 0.
    EXPECT_EQ(run({{"R/dir/."}, kRecursive}), 0xFFFF);
}

}  // namespace
}  // namespace test

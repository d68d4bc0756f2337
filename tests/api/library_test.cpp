/*
 * Checks the library's life cycle, its register of live commands, its logging and the places where
 * run records end up. All tests but one run on the started fixture, and they judge by return
 * values, by the entries of fake providers or by the files left in the temporary folder. The death
 * test does without the fixture, because it needs a process in which nothing has initialized the
 * library.
 */
#include "api/library/library_manager.h"
#include "api/spi/record_context.h"
#include "kiv/command/remove_command.h"
#include "product/services/system.h"
#include "tests/api/fixtures.h"
#include "tests/support/captured_log.h"
#include "tests/support/thrown.h"

namespace kiv {
namespace {

using _mod::KivLibraryManager;
using command::KivRemoveCommand;
using test::FakeProvider;
using test::thrown_by;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

using Library = test::InLibrary;

// Finds out whether the system object exists by calling into it: an illegal-state exception counts
// as absent. The current protocol version is passed so that an existing system answers true.
bool has_system() {
    try {
        return _kiv::_rt::KivSystem::accept_protocol_version(_kiv::proto::version::kCurrentVersion);
    } catch (const ZeltIllegalStateException&) {
        return false;
    }
}

TEST(LibraryDeathTest, RefusesToStartBeforeItIsInitialized) {
    // In this style the child runs the test binary afresh instead of going on from a fork, so it
    // inherits no library that an earlier test initialized.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start = [] {
        // EXPECT_EXIT matches its pattern against stderr, so the message of the exception has to
        // be printed there.
        std::fputs(thrown_by<ZeltIllegalStateException>([] { KivLibrary::startup(); }).what(), stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(start(), testing::ExitedWithCode(0), "KIV library is not initialized yet");
}

TEST_F(Library, CountsItsStartsAndIgnoresAFinishTooMany) {
    // The second start, after the fixture's own. The first shutdown therefore returns false and
    // leaves the system up, and the second returns true and takes it down.
    KivLibrary::startup();
    EXPECT_FALSE(KivLibrary::shutdown());
    EXPECT_TRUE(has_system());
    EXPECT_TRUE(KivLibrary::shutdown());
    EXPECT_FALSE(has_system());

    // If this extra call lowered the count below zero, the next start would not bring the system
    // back.
    EXPECT_FALSE(KivLibrary::shutdown());
    KivLibrary::startup();
    EXPECT_TRUE(has_system());
}

TEST_F(Library, StopsAndDeletesWhatIsLeftWhileTheSystemStillExists) {
    // This destructor body runs before the one of FakeProvider, so the system is checked just
    // before "deleted" is written.
    struct NeedsSystem : FakeProvider {
        using FakeProvider::FakeProvider;
        ~NeedsSystem() override { EXPECT_TRUE(has_system()); }
    };
    std::vector<std::string> calls;
    // Nothing in the test deletes this command. The entry "deleted" shows that shutdown does,
    // after it has stopped the command.
    KivLibraryManager::register_command(*new KivRemoveCommand(std::make_unique<NeedsSystem>(calls)));

    EXPECT_TRUE(KivLibrary::shutdown());
    EXPECT_THAT(calls, ElementsAre("stop 65533 0", "deleted"));
    KivRemoveCommand late;
    EXPECT_THROW(KivLibraryManager::register_command(late), ZeltIllegalStateException);
}

TEST_F(Library, AbortsEveryLiveCommandEvenWhenTheyThrow) {
    std::vector<std::string> calls;
    KivRemoveCommand first(std::make_unique<FakeProvider>(calls, true));
    KivRemoveCommand second(std::make_unique<FakeProvider>(calls, true));
    {
        // This command dies at the end of the block and must drop out of the register by then, or
        // abort_all() would reach a dead object. It leaves only "deleted".
        KivRemoveCommand gone(std::make_unique<FakeProvider>(calls));
        for (auto* command : {&first, &first, &second, &gone})
            KivLibraryManager::register_command(*command);
    }
    KivLibrary::abort_all(7);
    // first is registered twice but aborted once, and its exception does not keep second from its
    // turn.
    EXPECT_THAT(calls, ElementsAre("deleted", "abort 7 0", "abort 7 0"));
}

TEST_F(Library, RefusesToResumeFromTheResultFile) {
    // .kiv.out does not exist yet, and the three checks pass, even the one that names it.
    folder_.write("other");
    KivLibrary::check_resume_path(false, "");
    KivLibrary::check_resume_path(true, ".kiv.out");
    KivLibrary::check_resume_path(false, "other");

    folder_.write(".kiv.out");
    folder_.make_link("link", ".kiv.out");
    KivLibrary::check_resume_path(false, "other");
    // The path is judged by the file it leads to, not by its spelling: "./link" is refused because
    // it ends at .kiv.out.
    EXPECT_THROW(KivLibrary::check_resume_path(false, "./link"), ZeltIllegalArgumentException);
}

TEST_F(Library, MovesTheLogIntoTheRecordDirectoryOnlyWhenAsked) {
    const test::CapturedLog restores_the_log;
    const auto context = KivLibrary::new_record_context({.multi_run = true, .directory = "runs/today"});
    const std::string moved = "runs/today/" + context->get_id() + ".log";
    const auto log_with = [&](KivLoggingSettings settings, const char* line) {
        settings.record_context = context.get();
        KivLibrary::setup_logging(settings);
        zelt_log_warn("test", "%s", line);
    };

    // The flag has no effect without a path. Of the calls below, the one without the flag stays in
    // own.log, the one at error level drops its warning, and to_record_directory_always needs no
    // path.
    log_with({.to_record_directory_if_path = true}, "no file");
    EXPECT_FALSE(folder_.has(moved));
    log_with({.path = "own.log"}, "stays");
    log_with({.path = "own.log", .level = KivLogLevel::kError}, "too low");
    log_with({.path = "own.log", .to_record_directory_if_path = true}, "moves");
    log_with({.to_record_directory_always = true}, "always");

    EXPECT_THAT(folder_.read("own.log"), AllOf(HasSubstr("stays"), Not(HasSubstr("too low")),
                                               HasSubstr("Logging on multi-running is configured (ID=kiv.mr.")));
    EXPECT_THAT(folder_.read(moved), AllOf(HasSubstr("moves"), HasSubstr("always")));
}

TEST_F(Library, RotatesTheLogBySize) {
    const test::CapturedLog restores_the_log;
    // Ten lines of at least 80 characters go far beyond the limit of 100, yet only one older file
    // is kept beside app.log.
    KivLibrary::setup_logging({.path = "app.log", .rolling = {100, 1}});
    for (int line = 0; line < 10; ++line)
        zelt_log_info("test", "%080d", line);
    EXPECT_THAT(folder_.list(), ElementsAre("app.log", "app.log.1"));
}

TEST_F(Library, LetsTheMultiRunSwitchDecideWhatIsRecorded) {
    // An empty switch and "thru" leave the three settings below as they are, which gives "T".
    // Other values overrule them: "AR" turns transport statistics off and the record on. Letters
    // count in upper case only, so "ar" turns on nothing.
    const std::pair<const char*, const char*> cases[] = {{"", "T"},    {"thru", "T"}, {"full", "ATR"},
                                                         {"AR", "AR"}, {"L", ""},     {"ar", ""}};
    for (const auto& [letters, expected] : cases) {
        const auto context = KivLibrary::new_record_context({.multi_run = true,
                                                             .directory = "runs",
                                                             .output_switch = letters,
                                                             .transport_statistics = true,
                                                             .running_record_off = true});
        EXPECT_EQ(std::string(context->is_application_statistics_on() ? "A" : "") +
                      (context->is_transport_statistics_on() ? "T" : "") +
                      (context->is_running_record_off() ? "" : "R"),
                  expected)
            << letters;
        EXPECT_THAT(context->get_id(), testing::MatchesRegex(R"(kiv\.mr\.[0-9]{8}_[0-9]{6}_[0-9]{3}\.[0-9]+)"));
    }
    // The contexts are gone by now, but their files remain and keep the IDs apart.
    EXPECT_EQ(folder_.list("runs").size(), std::size(cases)) << "each run has a lock file, and so an ID, of its own";
}

TEST_F(Library, SendsTheRunningRecordWhereTheContextSays) {
    // The context ends with the call, so the files are read only after their writer is gone.
    const auto record = [](KivRecordSettings settings, const char* line) {
        const auto context = _spi::KivRecordContextImpl::create(std::move(settings));
        context->open_running_record();
        zelt_output_write(context->get_record_handle(), "%s", line);
        return context->get_id();
    };
    // The old content must vanish: the record is written anew, not appended.
    folder_.write(".kiv.out", "an earlier run\n");
    record({}, "default");
    record({.running_record_off = true, .output_path = "named"}, "named");
    // In a multi-run the switch "R" wins over running_record_off, and output_path is ignored: no
    // file called "no" appears in the list below.
    const std::string id = record(
        {.multi_run = true, .directory = "runs", .output_switch = "R", .running_record_off = true, .output_path = "no"},
        "own");

    EXPECT_THAT(folder_.list(),
                UnorderedElementsAre(".kiv.out", "named", "runs/", "runs/" + id + ".lock", "runs/" + id + ".out"));
    EXPECT_EQ(folder_.read(".kiv.out"), "default\n");
    EXPECT_EQ(folder_.read("named"), "named\n");
    EXPECT_EQ(folder_.read("runs/" + id + ".out"), "own\n");
}

}  // namespace
}  // namespace kiv

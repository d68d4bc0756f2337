/*
 * Runs KivsaKeyFileFinder against files in a temporary folder, in its two modes, private keys and
 * authorized keys, and with a resolver command whose output is read as credentials. Small helpers
 * build a finder, drain it and return relative paths or credential texts for comparison. The
 * private-key search matches names loosely, while the authorized-key search wants the exact user
 * name and refuses odd ones. Where the results cannot show an expanded path or the reason for a
 * failure, the tests read the captured log instead.
 */
#include "auth/stores/key_file_finder.h"

#include <sys/stat.h>

#include <csignal>

#include <gmock/gmock.h>

#include "runtime/core/scope_exit.h"
#include "runtime/core/std/users.h"
#include "runtime/core/system.h"
#include "tests/support/captured_log.h"
#include "tests/support/hostile_name.h"

namespace _kiv::auth {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using zelt::_rt::ZeltIllegalArgumentException;
using Finder = KivsaKeyFileFinder;

class KeyFileFinder : public testing::Test {
protected:
    /// Relative to the folder.
    std::vector<std::string> found_by(const std::unique_ptr<Finder>& finder) const {
        std::vector<std::string> paths;
        while (finder->has_next())
            paths.push_back(finder->next()->get_path().substr(home_.path().size() + 1));
        // An exhausted finder answers with null instead of throwing, which is what lets
        // resolved_by loop on next() alone.
        EXPECT_EQ(finder->next(), nullptr);
        return paths;
    }

    std::vector<std::string> private_keys(KeyPlaces places, std::string user, std::string remote_user = "bob") const {
        return found_by(
            Finder::create_for_private_keys(std::move(places), std::move(user), {}, std::move(remote_user)));
    }

    std::vector<std::string> authorized_keys(KeyPlaces places, std::string user) const {
        return found_by(Finder::create_for_authorized_keys(std::move(places), {}, std::move(user), 1000, home_.path()));
    }

    /// The credentials that a resolver with this script yields.
    std::vector<std::string> resolved(const std::string& script, const std::string& arguments = {}) const {
        const std::string command = home_.write("resolver", "#!/bin/sh\n" + script);
        // The finder starts the script as a command, which needs the execute permission.
        chmod(command.c_str(), 0755);
        return resolved_by({.command = command, .arguments = arguments, .user = "nobody"});
    }

    static std::vector<std::string> resolved_by(const KeyResolver& resolver) {
        // With no key places given, the credentials can come from the resolver alone. The blank in
        // the user name reveals whether expanded arguments are split again.
        const auto finder = Finder::create_for_authorized_keys({}, resolver, "al ice", 1000, "/home/a");
        std::vector<std::string> texts;
        while (const auto file = finder->next()) {
            while (const auto credential = file->take_next_pem())
                texts.emplace_back(credential->get_text());
        }
        return texts;
    }

    test::TempDir home_;
    // Must stay below home_: members are initialized in the order of declaration, and make_dir
    // needs the folder.
    const std::string keys_ = home_.make_dir("keys");
};

TEST_F(KeyFileFinder, YieldsTheDirectoryEntriesAndThenTheFile) {
    for (const char* name : {"keys/alice.key", "keys/ALICE.KEY", "keys/alice.pub", "keys/alice2.key", "id_rsa"})
        home_.write(name);

    // alice.pub fails on the suffix and alice2.key on the name, but case is ignored. Directory
    // order is unspecified, so just the place of the single file, at the end, is checked.
    auto found = private_keys({keys_, ".key", home_ / "id_rsa"}, "alice");
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found.back(), "id_rsa");
    found.pop_back();
    EXPECT_THAT(found, UnorderedElementsAre("keys/alice.key", "keys/ALICE.KEY"));

    // The suffix works with or without its dot, and an empty user name matches whatever has the
    // suffix.
    EXPECT_THAT(private_keys({keys_, "pub"}, "alice"), ElementsAre("keys/alice.pub"));
    EXPECT_THAT(private_keys({keys_, ".PUB"}, ""), ElementsAre("keys/alice.pub"));
    // Without a suffix the user name is a mere prefix, so "al" finds all four entries of the
    // folder.
    EXPECT_EQ(private_keys({keys_}, "al").size(), 4U);
    EXPECT_THAT(private_keys({home_ / "missing", ".key", home_ / "missing"}, "alice"), IsEmpty());
}

TEST_F(KeyFileFinder, AdmitsAUserByTheExactNameOnly) {
    home_.write("keys/alice.key");
    home_.write("keys/alice");
    EXPECT_THAT(authorized_keys({keys_, ".key"}, "alice"), ElementsAre("keys/alice.key"));
    EXPECT_THAT(authorized_keys({keys_}, "alice"), ElementsAre("keys/alice"));
    // Neither another case, nor a prefix, nor an empty name admits anyone, though the private-key
    // search accepts all three.
    for (const char* user : {"Alice", "al", ""}) {
        EXPECT_THAT(authorized_keys({keys_, ".key"}, user), IsEmpty()) << user;
        EXPECT_THAT(authorized_keys({keys_}, user), IsEmpty()) << user;
    }
    // The key places are empty here, so the name is refused even when there is nothing to search.
    // The explicit length 3 keeps the NUL inside the last name.
    for (const std::string& user : std::vector<std::string>{".", "..", "../x", "-o", "a\nb", "a\x7f", {"a\0b", 3}})
        EXPECT_THROW(authorized_keys({}, user), ZeltIllegalArgumentException) << user;
}

TEST_F(KeyFileFinder, ExpandsTheTokensOfEachMode) {
    // For root, %u-%r gives root-bob, %i gives the user ID 0 and %% a single percent sign. A user
    // without an ID leaves %i as it stands, while %% is still reduced.
    home_.write("keys/root-bob/0%");
    home_.write("keys/no such user-bob/%i%");
    for (const auto& [user, path] :
         {std::pair{"root", "keys/root-bob/0%"}, {"no such user", "keys/no such user-bob/%i%"}})
        EXPECT_THAT(private_keys({.file = keys_ + "/%u-%r/%i%%"}, user), ElementsAre(path));
    // A private-key file needs an absolute path, and the remote user must not be empty even if the
    // pattern has no %r.
    EXPECT_THROW(private_keys({.file = "keys/id_rsa"}, "root"), ZeltIllegalArgumentException);
    EXPECT_THROW(private_keys({.file = "/id_rsa"}, "root", ""), ZeltIllegalArgumentException);

    home_.write("keys/alice.1000");
    // For authorized keys a relative pattern starts at the user's home, so all three patterns name
    // the same file.
    for (const char* pattern : {"~/keys/%u.%U", "%h/keys/%u.%U", "keys/%u.%U"})
        EXPECT_THAT(authorized_keys({.file = pattern}, "alice"), ElementsAre("keys/alice.1000")) << pattern;

    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    // No such file exists, so the expansion shows in the log alone. Both ~ and %d become the home
    // directory that ZeltSystem reports.
    private_keys({.file = "~/no/key/in%d"}, "root");
    const std::string own_home = zelt::_rt::ZeltSystem::get_home_directory();
    EXPECT_THAT(log.text(), HasSubstr("tokens done (" + own_home + "/no/key/in" + own_home + ")."));
}

// A pattern puts the remote user's name, which may come from anywhere, into the path of the key file.
TEST_F(KeyFileFinder, LogsThePathOfAKeyFileInTheOneEscapedFormWhateverTheRemoteUsersName) {
    const std::string pattern = keys_ + "/%r.key";
    const std::string shown = keys_ + "/" + test::kHostileNameShown + ".key";
    {
        const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
        EXPECT_THAT(private_keys({.file = pattern}, "root", test::kHostileName), IsEmpty());
        EXPECT_TRUE(
            test::is_logged_escaped(log.text(), "The private key file " + shown + " is not found, and is skipped."));
    }
    home_.write("keys/" + test::kHostileName + ".key");
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    // The path handed out keeps the raw name; the escaping applies to the log line.
    EXPECT_THAT(private_keys({.file = pattern}, "root", test::kHostileName),
                ElementsAre("keys/" + test::kHostileName + ".key"));
    EXPECT_TRUE(test::is_logged_escaped(log.text(), "load_from_key_file done (path=" + shown + ")."));
}

TEST_F(KeyFileFinder, RunsTheResolverWithItsArgumentsAsItsUserInAnEmptyEnvironment) {
    const std::string show_arguments = R"(printf 'ssh-rsa %s\n' "$@")";
    EXPECT_THAT(resolved(show_arguments), ElementsAre("ssh-rsa al ice\n"));
    // The argument string is split at blanks before tokens are expanded: "al ice" stays one
    // argument, and the outer and doubled blanks add no empty ones.
    EXPECT_THAT(resolved(show_arguments, " %u  %h:%U "), ElementsAre("ssh-rsa al ice\n", "ssh-rsa /home/a:1000\n"));
    EXPECT_EQ(resolved(show_arguments, "1 2 3 4 5 6 7 8").size(), 8U);
    EXPECT_THROW(resolved(show_arguments, "1 2 3 4 5 6 7 8 9"), ZeltIllegalArgumentException);

    // A process that is not root cannot switch to nobody, so the resolver is then expected to run
    // under the test's own user ID.
    const uid_t uid = getuid() == 0 ? zelt_get_uid_gid_by_name("nobody")->uid : getuid();
    // The script writes to standard error, so that stream must be read too. A lone CR and a CR LF
    // both end a line, and each credential comes back with a plain LF.
    EXPECT_THAT(resolved(R"sh(printf 'ssh-rsa %s\rssh-rsa home=%s\r\n' "$(id -u)" "$HOME" >&2)sh"),
                ElementsAre("ssh-rsa " + std::to_string(uid) + "\n", "ssh-rsa home=\n"));
    // These are 20000 lines of 8 bytes, 160000 in all, more than a pipe usually buffers, so the
    // output has to be read while the resolver is still running.
    EXPECT_EQ(resolved("yes ssh-rsa | head -n 20000").size(), 20000U);
}

TEST_F(KeyFileFinder, DiscardsTheOutputOfAResolverThatIsNotKnownToHaveSucceeded) {
    const test::CapturedLog log;
    EXPECT_THAT(resolved("echo ssh-rsa; exit 3"), IsEmpty());
    EXPECT_THAT(resolved("echo ssh-rsa; kill -9 $$"), IsEmpty());
    EXPECT_THAT(resolved_by({.command = home_ / "missing", .user = "nobody"}), IsEmpty());
    // One ending for each of the three runs above, in order; a command that cannot be started is
    // reported like an exit status of 1.
    for (const char* ending : {"not successful (3).", "with a signal (signal=9).", "not successful (1)."})
        EXPECT_THAT(log.text(), HasSubstr(ending));

    // Where children are reaped automatically, the wait fails and the exit status is lost.
    const auto previous = std::signal(SIGCHLD, SIG_IGN);
    // The signal disposition belongs to the whole process and would otherwise leak into later
    // tests.
    const zelt::ScopeExit restore([&] { std::signal(SIGCHLD, previous); });
    EXPECT_THAT(resolved("echo ssh-rsa; exit 3"), IsEmpty());
}

}  // namespace
}  // namespace _kiv::auth

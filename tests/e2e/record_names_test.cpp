#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "runtime/core/descriptor.h"
#include "runtime/core/strings.h"
#include "tests/e2e/fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/hostile_name.h"

namespace test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

constexpr std::string_view kPathAt = "OK 0000 FR ";

/// Whether `relative` names something below `directory`, one name at a time: a deep path is longer than the system
/// takes in one call.
bool exists_below(const std::string& directory, std::string_view relative) {
    zelt::Descriptor at(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (relative.starts_with("./"))
        relative.remove_prefix(2);
    while (relative.ends_with('/'))
        relative.remove_suffix(1);
    for (std::size_t slash; (slash = relative.find('/')) != std::string_view::npos; relative.remove_prefix(slash + 1)) {
        const std::string name(relative.substr(0, slash));
        at = zelt::Descriptor(::openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!at)
            return false;
    }
    struct stat status;
    return relative.empty() || ::fstatat(at.get(), std::string(relative).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

/// Removes a tree too deep for the test's own clean-up.
struct RemovedAtEnd {
    std::string directory;
    ~RemovedAtEnd() { shell("chmod -R u+rwx " + directory + "; rm -rf " + directory); }
};

/// Makes the directories of `relative` below `directory`, one at a time, and returns the last one.
zelt::Descriptor make_dirs(const std::string& directory, std::string_view relative) {
    ::mkdir(directory.c_str(), 0755);
    zelt::Descriptor at(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t slash; (slash = relative.find('/')) != std::string_view::npos; relative.remove_prefix(slash + 1)) {
        const std::string name(relative.substr(0, slash));
        ::mkdirat(at.get(), name.c_str(), 0755);
        at = zelt::Descriptor(::openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at;
}

class RecordNames : public EndToEnd {
protected:
    /// Every line about the removal of an entry agrees with the disk below `directory`: what it calls removed is
    /// gone, what it calls kept is there.
    testing::AssertionResult agrees_with_disk(const std::string& directory) const {
        for (const std::string& line : entries()) {
            if (line.compare(7, 4, " FR ") != 0)
                continue;
            const bool removed = line.starts_with("OK 0000 ");
            if (exists_below(tree / directory, line.substr(kPathAt.size())) == removed)
                return testing::AssertionFailure() << (removed ? "still there: " : "not there: ") << line.size()
                                                   << " bytes, \"" << line.substr(0, 200) << "\"...";
        }
        return testing::AssertionSuccess();
    }

    /// Answers each question of `client` as `yes` says, which is given the question without its prompt: "Remove file
    /// : ./a", say. Returns the questions in the order asked.
    static Words answer_each(Process& client, const std::function<bool(const std::string&)>& yes) {
        constexpr std::string_view kAsk = " ? [yes/no] ";
        Words questions;
        for (std::size_t answered = 0;;) {
            std::string out;
            if (!eventually([&] {
                    out = client.out();
                    return out.find(kAsk, answered) != std::string::npos || client.has_ended();
                })) {
                ADD_FAILURE() << "Neither a question nor the end came after: " << out.substr(answered);
                break;
            }
            const std::size_t end = out.find(kAsk, answered);
            if (end == std::string::npos)
                break;
            std::string question = out.substr(answered, end - answered);
            question.erase(0, question.rfind('\n') + 1);
            answered = end + kAsk.size();
            client.type(yes(question) ? "y\n" : "n\n");
            questions.push_back(std::move(question));
        }
        return questions;
    }
};

TEST_F(RecordNames, EveryLineNamesItsOwnEntryWholeHoweverDeep) {
    const std::string level(200, 'd'), removable(255, 'k'), kept(215, 'k');
    std::string below, further;
    for (int i = 0; i < 9; ++i)
        below += level + "/";
    for (int i = 0; i < 12; ++i)
        further += level + "/";
    const RemovedAtEnd guard{tree / "t"};
    // Cut at 2,048 bytes, the line about the removed file read as one about the directory that stays.
    const zelt::Descriptor chain = make_dirs(tree / "t", below);
    ASSERT_EQ(mknodat(chain.get(), removable.c_str(), S_IFREG | 0600, 0), 0);
    const zelt::Descriptor bottom = make_dirs(tree / "t", below + kept + "/" + further);
    ASSERT_EQ(mknodat(bottom.get(), "deep", S_IFREG | 0600, 0), 0);
    ASSERT_EQ(mknodat(chain.get(), (kept + "/x").c_str(), S_IFREG | 0600, 0), 0);
    ASSERT_EQ(fchmodat(chain.get(), kept.c_str(), 0555, 0), 0);
    const std::string deep = below + kept + "/" + further + "deep";
    ASSERT_TRUE(exists_below(tree / "t", deep));
    ASSERT_GT(deep.size(), 4096u);
    start_unprivileged_server();

    EXPECT_TRUE(failed(kdel({"-Rf", at("t")})));
    EXPECT_TRUE(agrees_with_disk("t"));
    const Words lines = entries();
    EXPECT_THAT(lines, Contains("OK 0000 FR ./" + below + removable));
    EXPECT_THAT(lines, Contains("NG A003 FR ./" + below + kept + "/x"));
    EXPECT_THAT(lines, Contains("OK 0000 FR ./" + deep));
}

TEST_F(RecordNames, AnEntryTooLongForARequestInTheTransferEncodingIsReportedByItsDirectory) {
    // The most path bytes that a request carries, and how many a byte of ASCII takes in each encoding.
    constexpr std::size_t kRequestPath = 65516;
    const std::pair<const char*, std::size_t> encodings[] = {{"UTF8", 1}, {"UTF16", 2}, {"UTF32", 4}};
    const std::string level(199, 'd'), longest_name(255, 'n');
    start_server();
    for (const auto& [encoding, width] : encodings) {
        SCOPED_TRACE(encoding);
        // "./", the levels, a name, a slash and a name as long as they come: below "fits" that is a byte shorter
        // than a request takes, and below "too_long" a byte longer than that would be. A directory is entered
        // only when whatever it holds can be named.
        const std::size_t room = kRequestPath / width - (2 + 1 + longest_name.size() + 1);
        std::string above;
        while (room - above.size() > level.size() + 1)
            above += level + "/";
        const std::string fits(room - above.size(), 'f'), too_long(fits.size() + 1, 't');
        const RemovedAtEnd guard{tree / "t"};
        const zelt::Descriptor fitting = make_dirs(tree / "t", above + fits + "/");
        ASSERT_EQ(mknodat(fitting.get(), longest_name.c_str(), S_IFREG | 0600, 0), 0);
        const zelt::Descriptor deepest = make_dirs(tree / "t", above + too_long + "/" + longest_name + "/");
        ASSERT_EQ(mknodat(deepest.get(), "x", S_IFREG | 0600, 0), 0);

        const Outcome outcome =
            kdel({"-R", "-f", "--config-option=TransportCharEncoding " + std::string(encoding), at("t")});
        EXPECT_TRUE(ended(outcome, "EXIT 90 REASON 9007"));
        EXPECT_THAT(entries(), ElementsAre("NG 9007 FR ./" + above + too_long + "/",
                                           "OK 0000 FR ./" + above + fits + "/" + longest_name));
        EXPECT_TRUE(agrees_with_disk("t"));
        EXPECT_FALSE(exists_below(tree / "t", above + fits));
        EXPECT_TRUE(exists_below(tree / "t", above + too_long + "/" + longest_name + "/x"));
    }
}

TEST_F(RecordNames, ATargetThatCannotTravelAsItIsEndsTheRunBeforeAnythingIsRemovedAndIsNamed) {
    constexpr std::size_t kRequestPath = 65516;
    const std::pair<const char*, std::size_t> encodings[] = {{"UTF8", 1}, {"UTF16", 2}, {"UTF32", 4}};
    tree.write("a");
    tree.write("b");
    tree.write("lat\xE9");
    start_server();
    for (const auto& [encoding, width] : encodings) {
        SCOPED_TRACE(encoding);
        const std::string option = "--config-option=TransportCharEncoding " + std::string(encoding);
        // A byte more than a list of targets carries, and far more than any request can.
        for (const std::size_t size : {kRequestPath / width + 1, std::size_t{70000}}) {
            const std::string long_name(size - (tree.path().size() + 1), 'x');
            const Outcome outcome = kdel({"-f", option, at("a"), also(long_name), also("b")});
            EXPECT_TRUE(ended(outcome, "EXIT 90 REASON AFFE"));
            EXPECT_THAT(outcome.out,
                        HasSubstr("A target was refused, as its path is longer in " + std::string(encoding) +
                                  " than a request can carry: " + (tree / long_name).substr(0, 1000)));
            EXPECT_TRUE(tree.has("a") && tree.has("b"));
        }
        const Outcome alone = kdel({"-f", option, at(std::string(70000, 'x'))});
        EXPECT_TRUE(ended(alone, "EXIT 90 REASON AFFE"));
        EXPECT_THAT(alone.out, HasSubstr(" than a request can carry: "));

        // Over a wide encoding, what is no UTF-8 would lose bytes and name another entry.
        const Outcome latin = kdel({"-f", option, at("a"), also("lat\xE9")});
        if (width == 1) {
            EXPECT_TRUE(succeeded(latin));
            tree.write("a");
            tree.write("lat\xE9");
            continue;
        }
        EXPECT_TRUE(ended(latin, "EXIT 91 REASON BFFB"));
        EXPECT_THAT(latin.out, HasSubstr("A target was refused, as it cannot be written in " + std::string(encoding) +
                                         " without loss: " + (tree / "lat\\xE9") +
                                         " A text cannot be converted without loss (UTF-8)."));
        EXPECT_TRUE(tree.has("a") && tree.has("lat\xE9"));
    }
}

/// A name on the disk, the way every line and question shows it, and whether the user removes it.
struct Name {
    std::string on_disk;
    std::string shown;
    bool removed;
};

const Name kNames[] = {
    {"a\nb", "a\\nb", true},
    {"a?b", "a?b", false},
    {"a\\nb", "a\\\\nb", false},
    {"tab\there", "tab\\there", true},
    {"back\\slash", "back\\\\slash", false},
    {"\x1B]0;owned\a", "\\x1B]0;owned\\x07", true},
    {"\x1B[2J", "\\x1B[2J", false},
    {"bad\xFFutf8", "bad\\xFFutf8", true},
    {"cut\xC3", "cut\\xC3", false},
    {"c1\xC2\x9B", "c1\\xC2\\x9B", true},
    {"del\x7F", "del\\x7F", false},
    {"caf\xC3\xA9", "caf\xC3\xA9", true},
    // Shown as they are, the next two would look alike, and the last one like "xexe.txt".
    {"ab", "ab", false},
    {"a\u200Bb", "a\\xE2\\x80\\x8Bb", true},
    {"x\u202Etxt.exe", "x\\xE2\\x80\\xAEtxt.exe", false},
};

TEST_F(RecordNames, EachNameIsShownSoThatItNamesOneEntryAndMovesNoTerminal) {
    environment.push_back("LC_ALL=C.UTF-8");
    for (const Name& name : kNames)
        tree.write("n/" + name.on_disk);
    const auto client = start_kdel({"-R", "-i", at("n")});

    // Each question is answered by what it shows: a name shown like another one gets the other's answer.
    constexpr std::string_view kFile = "Remove file : ./";
    const Words questions = answer_each(*client, [&](const std::string& question) {
        if (!question.starts_with(kFile))
            return question.starts_with("Enter into");
        const std::string shown = question.substr(kFile.size());
        const auto name = std::ranges::find(kNames, shown, &Name::shown);
        EXPECT_NE(name, std::end(kNames)) << shown;
        return name != std::end(kNames) && name->removed;
    });
    const Outcome outcome = client->wait();
    EXPECT_TRUE(failed(outcome));
    EXPECT_EQ(questions.size(), std::size(kNames) + 2);
    EXPECT_EQ(outcome.out.find_first_of("\x1B\a\x7F\r"), std::string::npos);

    Words lines, kept;
    for (const Name& name : kNames) {
        lines.push_back((name.removed ? "OK 0000 FR ./" : "OK 2C03 FR ./") + name.shown);
        if (!name.removed)
            kept.push_back(name.on_disk);
    }
    lines.push_back("OK 0000 DE ./");
    lines.push_back("OK 2C03 DX ./");
    std::ranges::sort(lines);
    std::ranges::sort(kept);
    EXPECT_THAT(entries(), ElementsAreArray(lines));
    EXPECT_THAT(tree.list("n"), ElementsAreArray(kept));
}

// In UTF-16 and UTF-32 a byte is no character, so the bytes that are no UTF-8 have to travel in a form of their own.
TEST_F(RecordNames, EachNameReadsBackTheSameInEveryTransferEncoding) {
    const Name names[] = {
        {"\xE9t\xE9", "\\xE9t\\xE9", true},
        {"\xFF\xFE", "\\xFF\\xFE", false},
        {"a\x80"
         "b",
         "a\\x80b", true},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", false},
        {"\xC0\x80", "\\xC0\\x80", true},
    };
    // Each name is a directory's and that of the file in it, so that it is asked about as both.
    const auto directory = [](const Name& name) { return "./" + name.shown + "/"; };
    const auto file = [&](const Name& name) { return directory(name) + name.shown; };
    const auto plant = [&] {
        for (const Name& name : names)
            tree.write("n/" + name.on_disk + "/" + name.on_disk);
    };
    Words forced, asked, interactive, kept;
    for (const Name& name : names) {
        forced.push_back("OK 0000 FR " + file(name));
        asked.push_back("Enter into direcotry to remove : " + directory(name));
        asked.push_back("Remove file : " + file(name));
        asked.push_back("Remove directory : " + directory(name));
        const std::string outcome = name.removed ? "OK 0000 " : "OK 2C03 ";
        interactive.push_back("OK 0000 DE " + directory(name));
        interactive.push_back(outcome + "FR " + file(name));
        interactive.push_back(outcome + "DX " + directory(name));
        if (!name.removed) {
            kept.push_back(name.on_disk + "/");
            kept.push_back(name.on_disk + "/" + name.on_disk);
        }
    }
    asked.push_back("Enter into direcotry to remove : ./");
    asked.push_back("Remove directory : ./");
    interactive.push_back("OK 0000 DE ./");
    interactive.push_back("OK 2C03 DX ./");
    for (Words* sorted : {&forced, &asked, &interactive, &kept})
        std::ranges::sort(*sorted);

    environment.push_back("LC_ALL=C.UTF-8");
    for (const std::string encoding : {"UTF8", "UTF16", "UTF32"}) {
        SCOPED_TRACE(encoding);
        const std::string option = "--config-option=TransportCharEncoding " + encoding;
        plant();
        EXPECT_TRUE(succeeded(kdel({"-R", "-f", option, at("n")})));
        EXPECT_THAT(entries(), ElementsAreArray(forced));
        EXPECT_FALSE(tree.has("n"));

        plant();
        const auto client = start_kdel({"-R", "-i", option, at("n")});
        Words questions = answer_each(*client, [&](const std::string& question) {
            const std::string path = question.substr(question.find(" : ") + 3);
            if (path == "./")
                return question.starts_with("Enter into");
            const auto name = std::ranges::find_if(
                names, [&](const Name& each) { return path == directory(each) || path == file(each); });
            EXPECT_NE(name, std::end(names)) << question;
            return name != std::end(names) && (question.starts_with("Enter into") || name->removed);
        });
        EXPECT_TRUE(failed(client->wait()));
        std::ranges::sort(questions);
        EXPECT_THAT(questions, ElementsAreArray(asked));
        EXPECT_THAT(entries(), ElementsAreArray(interactive));
        EXPECT_THAT(tree.list("n"), ElementsAreArray(kept));
        shell("rm -rf n", tree.path());
    }
}

TEST_F(RecordNames, EachEntryOfALogIsOneLineAndShowsItsNamesTheOneWay) {
    for (const char* name : {"a\nb", "\x1B[2J", "bad\xFF", "back\\slash"})
        tree.write("n/" + std::string(name));
    tree.write("target\n\x1B[2J");
    start_server({"--verbose"});
    const std::string log = work.path() + "/log";
    EXPECT_TRUE(succeeded(kdel(
        {"-R", "--log-file=" + log, "--config-option=ApplicationLogLevel DEBUG", at("n"), also("target\n\x1B[2J")})));
    EXPECT_TRUE(server_has_logged(kRemoveEnded));

    const std::pair<const char*, std::string> logs[] = {{"kdel", read_file(log)}, {"kiv-serve", server->err()}};
    for (const auto& [whose, text] : logs) {
        SCOPED_TRACE(whose);
        for (const char* shown : {"./a\\nb", "./\\x1B[2J", "./bad\\xFF", "./back\\\\slash", "/target\\n\\x1B[2J"})
            EXPECT_NE(text.find(shown), std::string::npos) << shown;
        EXPECT_EQ(text.find_first_of("\x1B\xFF"), std::string::npos);
        const Words lines = lines_of(text);
        const std::regex entry("^[0-9]{4}/[0-9]{2}/[0-9]{2} ");
        const auto torn =
            std::ranges::find_if_not(lines, [&](const std::string& line) { return std::regex_search(line, entry); });
        EXPECT_TRUE(torn == lines.end()) << *torn;
    }
}

// What fails is logged at every level, and what its name holds can neither forge a line of the log nor reach the
// terminal that shows it: a file that its directory keeps, and a directory that cannot be read.
TEST_F(RecordNames, AFailureIsLoggedAsOneLineAtEveryLevelWhateverTheName) {
    // A name holds no slash, and the server's own lines begin with one.
    const std::string hostile = "\x1B]0;owned\a\x1B[2J\n2026-01-01 00:00:00 forged";
    const std::string shown = "\\x1B]0;owned\\x07\\x1B[2J\\n2026-01-01 00:00:00 forged";
    const std::pair<std::string, mode_t> cases[] = {{"n/" + hostile, 0555}, {"n/" + hostile + "/f", 0}};
    for (const auto& [entry, mode] : cases) {
        for (const Words& options : {Words{}, Words{"--verbose"}}) {
            SCOPED_TRACE(std::string(mode == 0 ? "unreadable directory" : "kept file") +
                         (options.empty() ? ", default" : ", verbose"));
            tree.write(entry);
            const std::string locked = tree / entry.substr(0, entry.rfind('/'));
            ::chmod(locked.c_str(), mode);
            start_unprivileged_server(options);

            EXPECT_TRUE(failed(kdel({"-R", "-f", at("n")})));
            EXPECT_TRUE(server_has_logged(kRemoveEnded));
            const std::string log = server->err();
            const Words lines = lines_of(log);
            EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) {
                return line.find(shown) != std::string::npos;
            })) << log;
            for (const std::string& line : lines)
                EXPECT_TRUE(line.find("forged") == std::string::npos || line.find(shown) != std::string::npos) << line;
            EXPECT_EQ(std::ranges::count_if(log, [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
                      0);
            stop_server();
            ::chmod(locked.c_str(), 0755);
            shell("rm -rf " + (tree / "n"));
        }
    }
}

// The user's name is shown where the key is tried, and is logged by the server that refuses it.
TEST_F(RecordNames, AUserNameIsShownAndLoggedInTheOneEscapedForm) {
    // A colon would end the user's part of the target.
    const std::string user = "ev\x1B[2J\xE2\x80\xAEil\n2026-01-01 forged";
    const std::string shown = "ev\\x1B[2J\\xE2\\x80\\xAEil\\n2026-01-01 forged";
    for (const Words& options : {Words{}, Words{"--verbose"}}) {
        SCOPED_TRACE(options.empty() ? "default" : "verbose");
        start_server(options);
        const std::string target = user + "@127.0.0.1:" + std::to_string(port()) + ":" + (tree / "a");
        const Outcome outcome = kdel({"-f", target});
        EXPECT_TRUE(failed(outcome));
        EXPECT_THAT(outcome.out, HasSubstr(" for public key at " + shown + "@127.0.0.1"));
        const std::string client_log = work.path() + "/log";
        EXPECT_TRUE(
            failed(kdel({"-f", "--log-file=" + client_log, "--config-option=ApplicationLogLevel DEBUG", target})));
        EXPECT_TRUE(server_has_logged("The login of \"" + shown + "\" from 127.0.0.1 was refused", 2));
        const std::string log = server->err();
        EXPECT_THAT(log, HasSubstr(shown));
        for (const std::string& text : {outcome.out, outcome.err, log, read_file(client_log)})
            EXPECT_EQ(text.find_first_of("\x1B\xAE"), std::string::npos) << text;
        stop_server();
    }
}

/// Makes a Latin-1 locale called "latin1" in `directory`, and returns the setting that finds it.
std::string latin1_locale(const TempDir& directory) {
    std::string characters = "<code_set_name> ISO-8859-1\nCHARMAP\n";
    for (int c = 0; c < 256; ++c)
        characters += zelt::_rt::format_text("<U%04X> \\x%02x\n", c, c);
    directory.write("latin1.map", characters + "END CHARMAP\n");
    directory.write("latin1.def", "LC_CTYPE\nEND LC_CTYPE\n");
    run({"localedef", "-c", "-i", "./latin1.def", "-f", "./latin1.map", "./latin1"}, {.directory = directory.path()});
    return "LOCPATH=" + directory.path();
}

TEST_F(RecordNames, AQuestionInALocaleThatIsNoUtf8ShowsOnlyAscii) {
    // On a Latin-1 terminal the second byte of the UTF-8 for U+00DB is CSI, and the name would clear the screen.
    const std::string name =
        "U\xC3\x9B"
        "2J caf\xC3\xA9 lat\xE9";
    const TempDir locales;
    const Words environment_of_fixture = environment + Words{latin1_locale(locales)};
    for (const char* locale : {"LC_ALL=latin1", "LC_ALL=C"}) {
        SCOPED_TRACE(locale);
        environment = environment_of_fixture + Words{locale};
        tree.write("n/" + name);

        const Outcome outcome = kdel({"-R", "-i", at("n")}, "y\nn\nn\n");
        EXPECT_THAT(outcome.out, HasSubstr("Remove file : ./U\\xC3\\x9B2J caf\\xC3\\xA9 lat\\xE9 ? [yes/no] "));
        EXPECT_TRUE(std::ranges::all_of(outcome.out, [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        // The record is read by programs, and keeps its one form in every locale.
        EXPECT_THAT(entries(), Contains("OK 2C03 FR ./U\xC3\x9B"
                                        "2J caf\xC3\xA9 lat\\xE9"));
        EXPECT_TRUE(tree.has("n/" + name));
    }
}

TEST_F(RecordNames, ATargetIsRemovedWhateverTheEncodingOfItsNameAndTheLocale) {
    // The names of a user whose locale is Latin-1, or who has files from one, are no UTF-8.
    const Name targets[] = {{"lat\xE9", "lat\\xE9", true},
                            {"bad\xFF", "bad\\xFF", true},
                            {"cafe\xCC\x81", "cafe\xCC\x81", true},
                            {"caf\xC3\xA9", "caf\xC3\xA9", true},
                            {"ctl\x01", "ctl\\x01", true}};
    const Words environment_of_fixture = environment;
    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8", "LC_ALL=xx_XX.UTF-8"}) {
        SCOPED_TRACE(locale);
        environment = environment_of_fixture + Words{locale};
        Words arguments{"-f"}, lines;
        for (const Name& target : targets) {
            tree.write(target.on_disk);
            arguments.push_back(arguments.size() == 1 ? at(target.on_disk) : also(target.on_disk));
            lines.push_back("OK 0000 FR TARGET" + std::to_string(arguments.size() - 2) + " " + target.shown);
        }
        std::ranges::sort(lines);
        EXPECT_TRUE(succeeded(kdel(arguments)));
        EXPECT_THAT(entries(), ElementsAreArray(lines));
        EXPECT_THAT(tree.list(), testing::IsEmpty());
    }
}

// A key file may be named after the remote user, and every line about the key names its file: when it is not there,
// when it holds no private key, when the pass phrase typed for it is wrong, and when it is used.
TEST_F(RecordNames, AKeyFileNamedAfterTheUserIsShownAndLoggedInTheOneEscapedForm) {
    const std::string file = home / (".kiv/" + kHostileName + ".key");
    const std::string shown = home / (".kiv/" + kHostileNameShown + ".key");
    const std::string key = home / ".kiv/id_rsa";
    const struct {
        std::string label, make, typed, line;
    } cases[] = {
        {"missing", "rm -f", "", "The private key file " + shown + " is not found, and is skipped."},
        {"public", "openssl pkey -pubout -in " + key + " -out", "",
         "No private key that can be used is found in " + shown + "."},
        {"locked", "openssl pkey -traditional -aes256 -passout pass:phrase -in " + key + " -out", "wrong\n",
         "creating a response for authentication was failed (" + kHostileNameShown + ".key, "},
        {"usable", "cp " + key, "",
         "Authenticating with key of " + kHostileNameShown + ".key for public key at " + kHostileNameShown +
             "@127.0.0.1"},
    };
    start_server();
    const Words options{"-f", "--config-option=PrivateKeyFile ~/.kiv/%r.key",
                        kHostileName + "@127.0.0.1:" + std::to_string(port()) + ":" + (tree / "a")};
    const std::string client_log = work.path() + "/log";
    const Words logged{"--log-file=" + client_log, "--config-option=ApplicationLogLevel DEBUG"};
    for (const auto& [label, make, typed, line] : cases) {
        SCOPED_TRACE(label);
        ASSERT_EQ(run({"sh", "-c", make + " \"$0\"", file}).status, 0);
        const Outcome outcome = kdel(options, typed);
        EXPECT_TRUE(failed(outcome));
        EXPECT_TRUE(is_logged_escaped(outcome.out + outcome.err, line));
        EXPECT_TRUE(failed(kdel(logged + options, typed)));
        EXPECT_TRUE(is_logged_escaped(read_file(client_log), line));
    }
}

}  // namespace
}  // namespace test

/*
 * Writes small configuration files into a temporary directory, loads them, and checks the values,
 * error code, message and source that remain. A test shares one directory and one configuration
 * object among its loads, so a later load meets what an earlier one left behind. The helpers
 * validate the configuration before they read it back, either through its printed form or through
 * its list of ciphers. Tests that expect an error look at the configuration straight after
 * loading, without validating.
 */
#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>

#include "cli/kdel/remove_configuration.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace _kiv::_cli::kdel {
namespace {

using _common::prop::ConfigError;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

class Configuration : public testing::Test {
protected:
    // With the default name a second call overwrites the first file but loads into the same
    // object. That is how the tests see what one load leaves for the next.
    void load(std::string_view content, const char* name = "kdel.conf") {
        config.load(dir.write(name, content), {.must_exist = true});
    }
    /// The names of the lines that `--config-test` prints, given that often.
    std::vector<std::string> printed_names(int level) {
        config.validate();
        // print() writes to standard output, so the capture has to start before it and be
        // collected right after it.
        testing::internal::CaptureStdout();
        config.print(level);
        std::istringstream printed(testing::internal::GetCapturedStdout());
        std::vector<std::string> names;
        for (std::string line; std::getline(printed, line);) {
            // A name line starts with one space, and the name ends at the next: " CompressLevel 6"
            // gives "CompressLevel". Without a second space the count becomes huge and substr
            // stops at the end of the line.
            if (line.starts_with(' '))
                names.push_back(line.substr(1, line.find(' ', 1) - 1));
        }
        return names;
    }
    std::vector<std::string> ciphers() {
        config.validate();
        const auto words = config.acceptable_crypt_method->words();
        return {words.begin(), words.end()};
    }

    test::TempDir dir;
    KivCLIRemoveConfigurationProperties config;
};

TEST_F(Configuration, ReportsEachKindOfBadLineUnderItsCode) {
    // Several values sit just past a limit: 4294967296 is 2^32 and 2147483648 is 2^31. The comment
    // line of 257 characters is one longer than the longest line that the next test loads.
    const std::pair<std::string, int> cases[] = {
        {"   ", 50},
        {"  # indented", 50},
        {"Bogus 1", 52},
        {"DisableRateControl yes", 52},
        {"Include a b", 52},
        {"MaxSendRate 0", 54},
        {"MaxSendRate 12abc", 54},
        {"FileLockTrials 4294967296", 54},
        {"CompressLevel 10", 54},
        {"ProtocolVersion 3", 54},
        {"StrictHostKeyChecking always", 54},
        {"AcceptableCryptMethod AES256", 54},
        {"HostEncoding \"a#b\"", 60},
        {"HostEncoding \"it's\"", 61},
        {"HeaderCompress", 71},
        {"MaxSendRate 1 2", 71},
        {"HostEncoding 'a\tb'", 71},
        {"K 1 2 3 4 5 6 7 8", 79},
        {"#" + std::string(256, 'x'), 99},
        {"ApplicationStatLog yes FileSize 1M 2147483648", 255},
    };
    for (const auto& [line, code] : cases) {
        // A new object for each case, so that no error or value of the case before can satisfy the
        // checks.
        KivCLIRemoveConfigurationProperties fresh;
        // The comment and the empty line are counted too, which puts the bad line at number 3.
        // FileLock follows it to show that reading stops there: the value stays false.
        fresh.load(dir.write("kdel.conf", "# first\n\n" + line + "\nFileLock yes\n"), {});
        EXPECT_EQ(static_cast<int>(fresh.get_error_code()), code) << line;
        EXPECT_THAT(fresh.get_error_message(), testing::EndsWith(" in line 3 : " + line));
        EXPECT_EQ(fresh.get_error_source(), dir / "kdel.conf");
        EXPECT_FALSE(fresh.file_lock.get());
    }
}

TEST_F(Configuration, TakesValuesByTheRulesOfTheirKeys) {
    // "PrivateKeyFile /" has 16 characters, so 240 letters are added and the line is 256 long
    // without its line end. The carriage return must not count towards the length.
    const std::string long_path = "/" + std::string(256 - std::string("PrivateKeyFile /").size(), 'p');
    // Also covered here: a key in lower case, a tab as separator, both kinds of line end, and a
    // last line with none.
    load(
        "headercompress on # only yes is true\r\n"
        "PrivateKeyFile " +
        long_path +
        "\r\n"
        "MaxSendRate\t1Gbit\n"
        "FileLockTrials -1\n"
        "TcpTransportSocketSendBuffer 12abc\n"
        "StrictHostKeyChecking ASK\n"
        "ApplicationLog INFO yes \"/var/log/my  app.log\"\n"
        "ApplicationLogLevel DEBUG");

    EXPECT_EQ(config.get_error_code(), ConfigError::kNone);
    EXPECT_FALSE(config.header_compress.get());
    EXPECT_EQ(config.private_key_file.path(), long_path);
    // 10^9 bits are 125000000 bytes, the unit in which the rate is held.
    EXPECT_EQ(config.max_send_rate.get(), 125000000u);
    // -1 wraps around to the largest 32-bit value instead of being refused.
    EXPECT_EQ(config.file_lock_retries.get(), 4294967295u);
    EXPECT_TRUE(config.strict_host_key_checking->is_ask());
    // The later ApplicationLogLevel line replaces the INFO of the ApplicationLog line and leaves
    // its path alone.
    EXPECT_EQ(config.application_log->get_level_name(), "DEBUG");
    EXPECT_EQ(config.application_log->get_path(), "/var/log/my  app.log");
}

TEST_F(Configuration, AListGrowsWithinAFileAndIsReplacedByTheNext) {
    load("AcceptableCryptMethod aes128/gcm\nAcceptableCryptMethod PLAIN\n");
    EXPECT_THAT(ciphers(), ElementsAre("AES128/GCM", "PLAIN"));
    // The list starts anew with the next load, although the object is the same one that held two
    // ciphers.
    load("AcceptableCryptMethod AES192/CBC\n");
    EXPECT_THAT(ciphers(), ElementsAre("AES192/CBC"));
}

TEST_F(Configuration, ARestrictionIsNeverAddedToTheDefaults) {
    dir.write("sub.conf", "FileLock yes\n");
    // The include comes first, so a nested load ends before the list is given. The defaults must
    // not slip in through that.
    load("Include sub.conf\nAcceptableCryptMethod AES128/GCM\n");
    EXPECT_THAT(ciphers(), ElementsAre("AES128/GCM"));

    // The key without a value brings the defaults back. A cipher given afterwards as an option
    // replaces them and is not appended.
    load("AcceptableCryptMethod\n");
    EXPECT_THAT(ciphers(), ElementsAre("AES256/GCM", "AES256/CTR/VMAC", "AES256/CBC", "AES128/CBC"));
    config.apply_config_option("AcceptableCryptMethod AES256/GCM");
    EXPECT_THAT(ciphers(), ElementsAre("AES256/GCM"));
}

TEST_F(Configuration, AnErrorStopsOnlyTheFileItIsIn) {
    // An included file may not include another: the error is an unknown key in sub.conf, not a
    // missing deeper.conf. HeaderCompress after it is not read and stays true, while the outer
    // file goes on to FileLock.
    dir.write("sub.conf", "Include deeper.conf\nHeaderCompress no\n");
    load("Include sub.conf\nFileLock yes\n");
    EXPECT_EQ(config.get_error_code(), ConfigError::kUnknownKey);
    EXPECT_EQ(config.get_error_source(), dir / "sub.conf");
    EXPECT_TRUE(config.header_compress.get() && config.file_lock.get());
}

TEST_F(Configuration, IncludesFromBesideAFileNamedWithoutADirectory) {
    dir.write("my.conf", "Include sub.conf\n");
    dir.write("sub.conf", "TransportTimeout 7\n");
    // The working directory belongs to the whole process, so it is changed in a child. The value
    // comes back as the exit status, for which 7 is small enough.
    test::Process child([&] {
        if (chdir(dir.path().c_str()) == 0)
            config.load("my.conf", {.must_exist = true});
        return static_cast<int>(config.transport_timeout.get());
    });
    EXPECT_EQ(child.wait().status, 7);
}

TEST_F(Configuration, AnOptionIncludesFromBesideTheFileLoadedLast) {
    dir.write("sub.conf", "TransportTimeout 7\n");
    load("FileLock yes\n");
    config.apply_config_option("Include sub.conf");
    EXPECT_EQ(config.get_error_code(), ConfigError::kNone);
    EXPECT_EQ(config.transport_timeout.get(), 7u);

    // An included file has to exist, and the error names it by its full path, not by the word in
    // the option.
    config.apply_config_option("Include other.conf");
    EXPECT_EQ(config.get_error_code(), ConfigError::kMissingFile);
    EXPECT_EQ(config.get_error_source(), dir / "other.conf");
}

TEST_F(Configuration, PrintsMoreLinesAtEachLevelAndSomeOnlyWhenChanged) {
    EXPECT_THAT(printed_names(1),
                ElementsAre("PubkeyAuthentication", "WinLogonUserAuthentication", "PAMAuthentication",
                            "LocalPasswordAuthentication", "CompressLevel", "StrictHostKeyChecking", "PrivateKeyFile",
                            "TransportTimeout", "AcceptableCryptMethod", "AcceptableDigestMethod"));
    EXPECT_THAT(printed_names(2), SizeIs(46));
    // Taken before the load below, because both lists come from the same object.
    const std::vector<std::string> by_default = printed_names(3);
    EXPECT_THAT(by_default, SizeIs(58));
    EXPECT_THAT(by_default, Contains("FileLockTrials"));
    EXPECT_THAT(by_default, Not(Contains("FileLockRetries")));

    load(
        "AssignThreadUDPTransport yes\nUdpTransportPaceControl no\nXarnVerboseLog yes\n"
        "DisableInternalPerformanceProfiling yes\n");
    std::vector<std::string> changed = printed_names(3);
    // Dropping the names that are printed by default leaves those that appear because their value
    // was changed. They come out in the spelling of the table, UDPTransportPaceControl, not in
    // that of the file.
    std::erase_if(changed, [&](const std::string& name) { return std::ranges::count(by_default, name) > 0; });
    EXPECT_THAT(changed, ElementsAre("AssignThreadUDPTransport", "UDPTransportPaceControl", "XarnVerboseLog",
                                     "DisableInternalPerformanceProfiling"));
}

TEST_F(Configuration, AFileThatCannotBeReadIsNotAnEmptyOne) {
    config.load(dir / "missing", {});
    EXPECT_EQ(config.get_error_code(), ConfigError::kNone);
    config.load(dir / "missing", {.must_exist = true});
    EXPECT_EQ(config.get_error_code(), ConfigError::kMissingFile);
    // A directory exists but cannot be read as a file, which is an error even where the file is
    // optional.
    config.load(dir.path(), {});
    EXPECT_EQ(config.get_error_code(), ConfigError::kUnreadableFile);
    // The device yields bytes without end and no line break, so the reader has to give up by
    // length and not wait for the end of the line.
    config.load("/dev/zero", {});
    EXPECT_THAT(config.get_error_message(), StartsWith("Exceed length in line 1"));
}

}  // namespace
}  // namespace _kiv::_cli::kdel

#include "tests/e2e/fixture.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

using CommandLine = EndToEnd;

TEST_F(CommandLine, MistakesEndTheRunBeforeItConnects) {
    const std::string invalid = program("kdel") + ": The value of an argument is invalid -- ";
    const std::tuple<Words, int, std::string> cases[] = {
        {{}, 181, "No path was specified.\n"},
        {{"/tmp/x"}, 181, "The target path is not remote.\n"},
        {{"host:"}, 181, "No valid target path is found.\n"},
        {{"host:/a", "/b"}, 181, "Invalid destination path : '/b'\nThe first source entry is remote, but"},
        {{"host:70000:/a"}, 181, "Invalid destination path : 'host:70000:/a'\n"},
        {{"--host=other", "host:/a"}, 181, "Applying host and port was failed. "},
        {{"--port=70000", "host:/a"}, 181, invalid + "port\n"},
        {{"--remoteport=4294967297", "host:/a"}, 181, invalid + "remoteport\n"},
        {{"-n", "100", "host:/a"}, 181, invalid + "-n or --nodiskio\n"},
        {{"--udp=D:D:D:D:D", "--xarn", "host:/a"}, 181, invalid + "xarn\n"},
        {{"--udp=D:D:D:D:D", "--xarn-mss=1400", "host:/a"}, 181, invalid + "xarn-mss\n"},
        {{"--nosuch", "host:/a"}, 181, program("kdel") + ": unrecognized option '--nosuch'\n"},
        {{"--p=22", "host:/a"}, 181, program("kdel") + ": option '--p=22' is ambiguous"},
        {{"--config-option=Bogus 1", "host:/a"},
         182,
         "-: [052] Configuration parse error by --config-option : Bogus 1\n"},
        {{"--config-file=/no", "host:/a"}, 182, "/no: [200] Specified config file does not exist.: /no\n"},
        {{"--config-option=InitContentBlockSize 2M", "host:/a"},
         182,
         "-: [054] InitContentBlockSize is over MaxContentBlockSize.\n"},
    };
    for (const auto& [arguments, status, complaint] : cases) {
        const Outcome outcome = kdel(arguments);
        EXPECT_EQ(outcome.status, status) << complaint;
        EXPECT_THAT(outcome.err, StartsWith(complaint));
    }
    EXPECT_THAT(work.list(), ElementsAre());
}

TEST_F(CommandLine, HelpAndVersionNeedNoConfiguration) {
    home.write(".kiv/kdel.conf", "Bogus 1\n");
    const auto lines = [&](const Words& arguments) {
        const Outcome outcome = kdel(arguments);
        EXPECT_EQ(outcome.status, 0);
        return lines_of(outcome.out);
    };
    EXPECT_THAT(lines({"-h", "-V"}), SizeIs(34));
    EXPECT_THAT(lines({"-h", "--help"}), SizeIs(82));
    EXPECT_THAT(lines({"-V"}), ElementsAre(StartsWith("kdel client (kdel) 1.3.6_2 / Linux (Xarn2 "),
                                           StartsWith("Command placed at : ")));
    EXPECT_THAT(lines({"-VV"}), testing::Contains("linked libraries:"));
    EXPECT_EQ(kdel({"host:/a"}).status, 182);
}

TEST_F(CommandLine, TheConfigurationTestShowsMoreEachTimeButNoSecret) {
    const Words secrets{"--password=hunter2", "--ws-proxy=al:hunter2@proxy:8080"};
    const std::string once = kdel(secrets + Words{"--config-test"}).out;
    const Words parameters = lines_of(once.substr(once.find("Configuration parameters\n")));
    ASSERT_THAT(parameters, SizeIs(1 + 10 + 2));
    EXPECT_EQ(parameters[1], " PubkeyAuthentication             : yes");
    EXPECT_EQ(parameters[7], " PrivateKeyFile                   : - [~/.kiv/id_rsa]");
    EXPECT_THAT(parameters.back(), StartsWith("Please type '--config-test --config-test ...'"));

    const std::string twice = kdel(secrets + Words{"--config-test", "--configtest", "host:/a"}).out;
    EXPECT_THAT(twice, HasSubstr("Target:\n /a\n\n"));
    EXPECT_THAT(twice, HasSubstr(" MaxSendRate                      : 10000000000\n"));
    EXPECT_THAT(twice, HasSubstr(" MaxReceiveFileSize               : unlimited\n"));
    EXPECT_THAT(twice, EndsWith(" : INFO no Rotation[size=no:0:0, pattern=no:] \n"));
    EXPECT_THAT(once + twice, Not(HasSubstr("hunter2")));
}

TEST_F(CommandLine, AnInstallationUnderAPrefixReadsItsOwnEtcFirst) {
    const TempDir prefix;
    const std::string installed = prefix.make_dir("usr/bin") + "/kdel";
    shell("cp " + program("kdel") + " " + installed);
    prefix.write("etc/kiv/kdel.conf", "TransportTimeout 7\nStrictHostKeyChecking yes\nCompressLevel 1\n");

    const std::string out =
        run({installed, "--config-test", "--config-option=CompressLevel 2"}, {.environment = environment}).out;
    EXPECT_THAT(out, HasSubstr("Installed prefix : " + prefix.path() + " (" + installed + ")\n"));
    EXPECT_THAT(out,
                testing::ContainsRegex("CompressLevel +: 2\n StrictHostKeyChecking +: no\n.*TransportTimeout +: 7\n"));
}

}  // namespace
}  // namespace test

#include <filesystem>

#include "tests/e2e/fixture.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

using CommandLine = EndToEnd;

// What "-h" and "-hh" print: the first part is common to both.
constexpr char kUsage[] =
    "Usage: kdel [OPTION]... [USER@]HOST:[PORT:]TARGET [:TARGET]...\n"
    "   or: kdel [OPTION]... --host=HOST [--port=PORT] [--user=USER] TARGET...\n"
    "\n"
    "The kdel attempts to remove the files specified on the command line. By\n"
    "default, it does not remove directories.\n"
    "If the permissions of the file do not permit writing, and the standard \n"
    "input device is a terminal, the user is prompted (on the standard error \n"
    "output) for confirmation.\n"
    "\n"
    "  -f, --force                 remove the files without prompting for \n"
    "                              confirmation, regardless of the file's \n"
    "                              permissions\n"
    "  -R, --recursive             remove files each directory recursively\n"
    "  -d, --dir                   remove empty directories\n"
    "  -i                          prompt before every removal\n"
    "  -I                          prompt once before removal\n"
    "  -n, --no-diskio=BENCH_SPEC  test transport I/O operation for remove \n"
    "                              without local I/O operation at sender and \n"
    "                              receiver\n"
    "                                BENCH_SPEC := NUM_FILES:FILE_SIZE\n"
    "                                '0:0' is a special value for performing \n"
    "                                this test along actual directory structure\n"
    "  -V, --version               output version information and exit\n"
    "  -h, --help                  display this help and exit\n"
    "\n"
    "\n"
    "      --host=HOST             a server host\n"
    "      --port=PORT             a port number of a server on the server\n"
    "      --user=USER             a user name used to connect to the host\n"
    "      --password=PASSWORD     a password for the user on the host or a pass\n"
    "                              phrase of your private key\n"
    "\n";
constexpr char kUsageHint[] = "Please type '-hh' for more details of transport options and other options.\n";
constexpr char kUsageDetails[] =
    "Xarn options:                         \n"
    "  --xarn                      use the Xarn protocol over UDP\n"
    "                              (Xarn2)\n"
    "  --xarn-cong=HMODE           request HMODE for an Xarn congestion control\n"
    "                              HMODE is F(FAIR), S(FAIR_FAST_START), \n"
    "                              M(MODEST), A(AGGRESSIVE) or D(DEFAULT)\n"
    "  --xarn-mss=HMSS             determine an MSS of Xarn by HMSS\n"
    "                              HMMS is a size in bytes (supposed to be MTU \n"
    "                              - 44 bytes), N(NONE) or D(DEFAULT)\n"
    "  --xarn-sndbuf=HSNDBUF       request HSNDBUF for a sending buffer size in \n"
    "                              maximum on Xarn\n"
    "                              HSNDBUF is a size in bytes, e.g. 100MB, or \n"
    "                              D(DEFAULT).\n"
    "  --xarn-rcvbuf=HRCVBUF       request HRCVBUF for a receiving buffer size \n"
    "                              in maximum on Xarn\n"
    "                              HRCVBUF is a size in bytes, e.g. 200MB, or \n"
    "                              D(DEFAULT).\n"
    "\n"
    "WS/WSS options:                         \n"
    "  --wss                       use WebSocket protocol with SSL/TLS\n"
    "  --ws                        use WebSocket protocol without SSL/TLS\n"
    "  --ws-proxy-direct           disable proxy and connect in direct\n"
    "  --ws-proxy=PROXY            use a proxy specified on WebSocket protocol \n"
    "                              including SSL/TLS\n"
    "  --wss-no-check-certificate  ignore checking server certificates on \n"
    "                              SSL/TLS\n"
    "\n"
    "Other options:                         \n"
    "  --config-test               run syntax tests for a configuration file and \n"
    "                              command-line arguments, display it and exit\n"
    "  --config-file=FILE          specify a path for a configuration file\n"
    "  --config-option=OPTION      apply OPTION to the configuration\n"
    "  --log-file=FILE             specify a path where outputting logs\n"
    "  --stat-log-file=PATH        specify a path where outputting logs for \n"
    "                              statistics\n"
    "  --kiv-out=FILE              save running results each file into FILE \n"
    "                              instead of .kiv.out\n"
    "  --multi-run=PATH[:SWITCH]   a logging mode for multiple clients running \n"
    "                              at a directory or going out to the background\n"
    "                               PATH : a base to save statistics and logs\n"
    "                               SWITCH : specify what should be saved\n"
    "                                 'A' indicates application statistics\n"
    "                                 'T' indicates transport statistics\n"
    "                                 'R' indicates a running record\n"
    "                                 'L' indicates an application log\n"
    "                                 'FULL' means 'ATRL'\n"
    "                                 'THRU' means the default\n"
    "  --include-conf-from-cwd     Include conf path relative from working dir\n"
    "  --no-earlier-serv-compat    Don't try earlier server compatibility\n";

TEST_F(CommandLine, MistakesEndTheRunBeforeItConnects) {
    // A run that got past its options writes a record of its end alone. One that could not read them does not know
    // where its record goes, and a configuration test writes none.
    enum class Record { kNoRecord, kItsEnd };
    using enum Record;
    const std::string invalid = program("kdel") + ": The value of an argument is invalid -- ";
    const std::string not_a_size = "A size is a number of bytes above 0, with an optional unit, as in 4M.\n";
    const std::tuple<Words, int, std::string, Record> cases[] = {
        {{}, 181, "No path was specified.\n", kItsEnd},
        {{"/tmp/x"}, 181, "The target path is not remote.\n", kItsEnd},
        {{"host:"}, 181, "No valid target path is found.\n", kItsEnd},
        {{"host:/a", "/b"}, 181, "Invalid destination path : '/b'\nThe first source entry is remote, but", kItsEnd},
        {{"host:70000:/a"}, 181, "Invalid destination path : 'host:70000:/a'\n", kItsEnd},
        {{"--host=other", "host:/a"},
         181,
         "Applying host and port was failed. The path /a is on the server host at port 874, not on other at port "
         "874.\n",
         kItsEnd},
        {{"--host=other", "report:2024.txt"},
         181,
         "Applying host and port was failed. The path 2024.txt is on the server report at port 874, not on other at "
         "port 874.\n",
         kItsEnd},
        {{"--port=70000", "host:/a"}, 181, invalid + "port\n", kNoRecord},
        {{"--port=abc", "host:/a"}, 181, invalid + "port\n", kNoRecord},
        {{"--port=", "host:/a"}, 181, invalid + "port\n", kNoRecord},
        {{"--port=0x6b29", "host:/a"}, 181, invalid + "port\n", kNoRecord},
        {{"--port=0", "host:/a"}, 181, invalid + "port\n", kNoRecord},
        {{"--port=27401x", "host:/a"}, 181, invalid + "port\n", kNoRecord},
        {{"host:0:/a"}, 181, "Invalid destination path : 'host:0:/a'\n", kItsEnd},
        {{"--remoteport=4294967297", "host:/a"}, 181, invalid + "remoteport\n", kNoRecord},
        {{"-n", "100", "host:/a"}, 181, invalid + "-n or --nodiskio\n", kNoRecord},
        {{"--no-diskio=100:", "host:/a"}, 181, invalid + "-n or --nodiskio\n", kNoRecord},
        {{"--nodiskio=-1:0", "host:/a"},
         181,
         invalid + "-n or --nodiskio\nThe given unsigned integer value in string is over the range.\n",
         kNoRecord},
        {{"--udp=D:D:D:D:D", "--xarn", "host:/a"},
         181,
         invalid + "xarn\nXarn transport options already specified by --udp or --xarn.\n",
         kNoRecord},
        {{"--ws", "--ws-proxy=https://proxy:3128", "host:/a"},
         181,
         invalid + "ws-proxy\nThe proxy's scheme https:// is not supported: only http:// is.\n",
         kNoRecord},
        {{"--ws", "--ws-proxy=socks5://al:hunter2@proxy:1080", "host:/a"},
         181,
         invalid + "ws-proxy\nThe proxy's scheme socks5:// is not supported: only http:// is.\n",
         kNoRecord},
        {{"--ws", "--ws-proxy=http://proxy:http", "host:/a"},
         181,
         invalid + "ws-proxy\nThe proxy http://proxy:http is not [http://][USER:PASSWORD@]HOST[:PORT].\n",
         kNoRecord},
        {{"--udp=D:D:D:D:D", "--xarn-mss=1400", "host:/a"}, 181, invalid + "xarn-mss\n", kNoRecord},
        {{"--xarn", "--xarn-sndbuf=abc", "host:/a"}, 181, invalid + "xarn-sndbuf\n" + not_a_size, kNoRecord},
        {{"--xarn", "--xarn-sndbuf=0", "host:/a"}, 181, invalid + "xarn-sndbuf\n" + not_a_size, kNoRecord},
        {{"--xarn-rcvbuf=8N", "host:/a"}, 181, invalid + "xarn-rcvbuf\n" + not_a_size, kNoRecord},
        {{"--xarn", "--xarn-mss=abc", "host:/a"}, 181, invalid + "xarn-mss\n" + not_a_size, kNoRecord},
        {{"--udp=D:D:D:0:D", "host:/a"}, 181, invalid + "udp\n" + not_a_size, kNoRecord},
        {{"--udp=0:D:D:D:D", "host:/a"}, 181, invalid + "udp\nA port is a whole number from 1 to 65535.\n", kNoRecord},
        {{"--udp=1x:D:D:D:D", "host:/a"}, 181, invalid + "udp\nA port is a whole number from 1 to 65535.\n", kNoRecord},
        {{"--nosuch", "host:/a"}, 181, program("kdel") + ": unrecognized option '--nosuch'\n", kNoRecord},
        {{"--p=22", "host:/a"}, 181, program("kdel") + ": option '--p=22' is ambiguous", kNoRecord},
        {{"--config-option=Bogus 1", "host:/a"},
         182,
         "-: [052] Configuration parse error by --config-option : Bogus 1\n",
         kItsEnd},
        {{"--config-file=/no", "host:/a"}, 182, "/no: [200] Specified config file does not exist.: /no\n", kItsEnd},
        {{"--config-option=PrivateKeyFile .kiv/%u_rsa", "host:/a"},
         182,
         "-: [054] Configuration parse error by --config-option : PrivateKeyFile .kiv/%u_rsa\n",
         kItsEnd},
        {{"--config-test", "--config-option=PrivateKeyFile id_rsa"},
         182,
         "-: [054] Configuration parse error by --config-option : PrivateKeyFile id_rsa\n",
         kNoRecord},
        {{"--config-option=InitContentBlockSize 2M", "host:/a"},
         182,
         "-: [054] InitContentBlockSize is over MaxContentBlockSize.\n",
         kItsEnd},
    };
    for (const auto& [arguments, status, complaint, record] : cases) {
        const Outcome outcome = kdel(arguments);
        EXPECT_EQ(outcome.status, status) << complaint;
        EXPECT_THAT(outcome.err, StartsWith(complaint));
        if (record == kItsEnd) {
            EXPECT_THAT(work.list(), ElementsAre(".kiv.out")) << complaint;
            EXPECT_EQ(work.read(".kiv.out"), "EXIT " + std::to_string(status) + " REASON 0000\n") << complaint;
        } else {
            EXPECT_THAT(work.list(), IsEmpty()) << complaint;
        }
        std::filesystem::remove(work / ".kiv.out");
    }
}

TEST_F(CommandLine, HelpAndVersionNeedNoConfiguration) {
    home.write(".kiv/kdel.conf", "Bogus 1\n");
    const auto lines = [&](const Words& arguments) {
        const Outcome outcome = kdel(arguments);
        EXPECT_EQ(outcome.status, 0);
        return lines_of(outcome.out);
    };
    EXPECT_EQ(kdel({"-h", "-V"}).out, std::string(kUsage) + kUsageHint + "\n");
    EXPECT_EQ(kdel({"-h", "--help"}).out, std::string(kUsage) + kUsageDetails + "\n");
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

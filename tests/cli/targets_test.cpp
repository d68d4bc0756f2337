/*
 * Splits target texts into user, host, port and path, and gathers them into lists that must agree
 * on one server. A list compares each new entry with its first one and stays as it was when it
 * refuses. The command-line options use the same targets: the transport options choose the default
 * port, and apply_host_and_port then gives host and port to targets already added. For that reason
 * the tests set options first, add targets next and apply last.
 */
#include <gmock/gmock.h>

#include "cli/kdel/remove_options.h"
#include "runtime/io/exception.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace _kiv::_cli::_common {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalArgumentException;

// With host_alone a text without a colon is a host, so "file.txt" becomes one. The last check of
// the next test leaves it out, and the same text is then a local path.
constexpr TargetSyntax kSyntax{.default_port = 874, .host_alone = true};

TEST(Target, IsSplitIntoUserHostPortAndPath) {
    // Expected parts are user, host, port and path. After the host, digits and a colon are a port,
    // but "host::22" skips the port and makes 22 the path. The six digits of "host:123456" are a
    // path as well. A text that names no host has port 0, not the default.
    const std::pair<const char*, const char*> cases[] = {
        {"host:/data/a", "|host|874|/data/a"},
        {"al@host:22:/a:b", "al|host|22|/a:b"},
        {"host::22", "|host|874|22"},
        {"host:22", "|host|22|"},
        {"host:123456", "|host|874|123456"},
        {"[fe80::1]:22:/a", "|fe80::1|22|/a"},
        {"al@[::1]:/a", "al|::1|874|/a"},
        {"al@[fe80::1%eth0]:22:/a", "al|fe80::1%eth0|22|/a"},
        {"al@[::ffff:127.0.0.1]:22:/a", "al|::ffff:127.0.0.1|22|/a"},
        {"10.0.0.1:a", "|10.0.0.1|874|a"},
        {"1:/x", "|1|874|/x"},
        {"file.txt", "|file.txt|874|"},
        // An "@" after the host belongs to the path.
        {"srv:/mail/bob@example.com", "|srv|874|/mail/bob@example.com"},
        {"al@srv:bob@example.com", "al|srv|874|bob@example.com"},
        {"/mail/bob@example.com", "||0|/mail/bob@example.com"},
        // None of these names a host.
        {"a:/x", "||0|a:/x"},
        {"srv.lab1:/x", "||0|srv.lab1:/x"},
        {"10.0.0:/a", "||0|10.0.0:/a"},
        {"1.2.3.4.5:/a", "||0|1.2.3.4.5:/a"},
        {"local:host:/a", "||0|host:/a"},
        {":22:al@host", "||0|22:al@host"},
    };
    for (const auto& [text, parts] : cases) {
        const TargetFilePath target(text, kSyntax, /*user_allowed=*/true);
        EXPECT_EQ(target.get_user() + '|' + target.get_host() + '|' + std::to_string(target.get_port()) + '|' +
                      target.get_path(),
                  parts);
    }
    EXPECT_FALSE(TargetFilePath("file.txt", {.default_port = 874}, /*user_allowed=*/true).is_remote());
}

TEST(TargetList, RefusesWhatDoesNotGoTogether) {
    // The columns are the first entry, the refused second one, and a part of the message. The last
    // message is empty and matches any, so there the refusal alone is checked. A port left out
    // counts as 874, which is why "host:/a" and "host:22:/b" clash.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"host:/a", "/b", "The first source entry is remote, but the new target is not remote."},
        {"/a", ":/b", "The first source entry is not remote, but the new target is remote."},
        {"al@host:/a", "al@host:/b", "cannot include a user name"},
        {"host:/a", "al@:/b", "dose not have a host name"},
        {"host:/a", "other:/b", "The path /b is on the server other at port 874, not on host at port 874."},
        {"host:/a", "host:22:/b", "The path /b is on the server host at port 22, not on host at port 874."},
        {"host:4464:/a", "host:70000:/b", "A port is a whole number from 1 to 65535."},
        {"host:4464:/a", "host:0:/b", "A port is a whole number from 1 to 65535."},
        {"host:/a", "", ""},
    };
    for (const auto& each : cases) {
        KivUnicastPathList list(KivUnicastPathList::Users::kOnFirstOnly);
        list.add(std::get<0>(each), kSyntax);
        const auto refusal =
            test::thrown_by<ZeltIllegalArgumentException>([&] { list.add(std::get<1>(each), kSyntax); });
        EXPECT_THAT(refusal.get_message(), HasSubstr(std::get<2>(each)));
        // The refused entry must not stay in the list.
        EXPECT_EQ(list.size(), 1u);
    }
}

TEST(TargetList, IsReadFromAFileOneWholeLineEach) {
    const test::TempDir dir;
    // Far longer than a usual line, to show that a name is not cut or split.
    const std::string long_name(9000, 'x');
    KivUnicastPathList list(KivUnicastPathList::Users::kOnAll);
    // The three lines end in CR LF, in LF and in nothing. HOST passes as the same server, since
    // case does not matter in the comparison, and the line without a host takes that of the first
    // entry.
    list.read_file(dir.write("list", "host:22:/a\r\nHOST:22:/b\n:" + long_name), kSyntax);
    list.set_port_all(23);

    std::vector<std::string> targets;
    while (list.has_next())
        targets.push_back(list.next().to_string());
    // The new port replaces the 22 of the file, while each host keeps the spelling of its own
    // line.
    EXPECT_THAT(targets, ElementsAre("host:23:/a", "HOST:23:/b", "host:23:" + long_name));
    EXPECT_THROW(list.read_file(dir / "missing", kSyntax), zelt::io::ZeltFileNotFoundException);
}

TEST(Options, TheTransportChoosesTheDefaultPort) {
    // The options of a case are set from left to right. ws after wss moves the port from 443 to
    // 80, but it does not displace xarn, which any of the xarn options selects.
    const std::pair<std::vector<const char*>, int> cases[] = {
        {{}, 874},
        {{"wss"}, 443},
        {{"wss", "ws"}, 80},
        {{"udp"}, 884},
        {{"xarn"}, 65520},
        {{"xarn-mss", "ws"}, 65520},
        {{"xarn-sndbuf"}, 65520},
    };
    for (const auto& [names, port] : cases) {
        kdel::KivCLIRemoveCommandProperties options;
        for (const char* name : names)
            options.set_option(name, std::string_view(name) == "udp" ? "D:D:D:D:D" : "D");
        options.set_option("host", "srv");
        options.add_target("file.txt", /*host_alone=*/false);
        // Until this call the target is a mere path; the host option and the port of the transport
        // reach it here.
        options.apply_host_and_port();
        EXPECT_EQ(options.get_first_target().to_string(), "srv:" + std::to_string(port) + ":file.txt");
    }
}

TEST(Options, AnIPv6HostLosesItsBrackets) {
    // Brackets go only when they enclose the whole text. "[::1]:22" has more behind them and stays
    // as it is.
    const std::pair<const char*, const char*> cases[] = {{"[::1]", "::1"},
                                                         {"[fe80::1%eth0]", "fe80::1%eth0"},
                                                         {"[::ffff:127.0.0.1]", "::ffff:127.0.0.1"},
                                                         {"fe80::1%eth0", "fe80::1%eth0"},
                                                         {"[::1]:22", "[::1]:22"}};
    for (const auto& [given, host] : cases) {
        kdel::KivCLIRemoveCommandProperties options;
        options.set_option("host", given);
        options.add_target("a", /*host_alone=*/false);
        options.apply_host_and_port();
        EXPECT_EQ(options.get_first_target().get_host(), host);
    }
}

TEST(Options, AUserInTheFirstTargetWins) {
    kdel::KivCLIRemoveCommandProperties options;
    // The option comes first and would win if add_target kept a user that is already set.
    options.set_option("user", "bob");
    options.add_target("al@host:/a", /*host_alone=*/true);
    EXPECT_EQ(options.get_user(), "al");
}

}  // namespace
}  // namespace _kiv::_cli::_common

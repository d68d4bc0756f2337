#include "product/services/accounts/login_policy.h"

#include <arpa/inet.h>
#include <nss.h>
#include <sys/resource.h>

#include <gmock/gmock.h>

#include "product/services/address_utility.h"
#include "product/services/util/wildcard.h"
#include "runtime/core/exception.h"
#include "tests/support/process.h"

namespace {

using _kiv::_rt::LoginPolicy;
using _kiv::_rt::UserAccountService;
using _kiv::transport::KivtUtility;
using Pattern = _kiv::util::KivuUnixUserGroupNamePattern;
using PatternList = _kiv::util::KivuUnixUserGroupNamePatternList;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

constexpr gid_t kRootGroup = 0;
constexpr gid_t kNamelessGroup = 3'999'999;

zelt::Bytes address_of(const std::string& text) {
    const bool v6 = text.find(':') != text.npos;
    zelt::Bytes address(v6 ? 16 : 4);
    return inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), address.data()) == 1 ? address : zelt::Bytes();
}

PatternList list_of(std::string_view text) {
    PatternList list;
    list.set_host_allowed(true);
    if (!text.empty())
        list.add_text(text);
    return list;
}

struct FixedAccounts : UserAccountService {
    explicit FixedAccounts(std::vector<gid_t> groups) : supplementary(std::move(groups)) {}
    Groups get_groups(const std::string&) override { return {kNamelessGroup, supplementary}; }
    std::vector<gid_t> supplementary;
};

TEST(Wildcard, BecomesAnAnchoredExpression) {
    const std::pair<const char*, const char*> cases[] = {
        {"*.txt", R"(^.*\.txt$)"}, {"a?b", "^a.b$"},          {R"(\[x\])", R"(^\[x\]$)"},
        {"[ab]c", "^[ab]c$"},      {R"(a\b!)", R"(^a\\b!$)"}, {"+^$|{}()", R"(^\+\^\$\|\{\}\(\)$)"},
    };
    for (const auto& [pattern, regex] : cases)
        EXPECT_EQ(_kiv::driver::wildcard_to_regex(pattern), regex);
}

TEST(NamePattern, MatchesTheWholeNameAndTheNetwork) {
    const struct {
        const char *pattern, *name, *peer;
        bool matches;
    } cases[] = {
        {"adm*", "admin", "", true},
        {"adm*", "badm", "", false},
        {"adm?", "adm", "", false},
        {"ops@10.1.2.0/23", "ops", "10.1.3.7", true},
        {"ops@10.1.2.0/23", "ops", "10.1.4.1", false},
        {"ops@10.1.2.0/23", "ops", "", false},
        {"ops@192.168.0.1", "ops", "192.168.0.1", true},
        {"ops@192.168.0.1", "ops", "192.168.0.0", false},
        {"ops@10.0.0.0/0", "ops", "203.0.113.9", true},
        {"ops@10.0.0.0/0", "ops", "::1", false},
        {"ops@2001:db8::/33", "ops", "2001:db8:7fff::1", true},
        {"ops@2001:db8::/33", "ops", "2001:db8:8000::1", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(list_of(row.pattern).matches(row.name, address_of(row.peer)), row.matches)
            << row.pattern << " with " << row.name << " from " << row.peer;
}

TEST(NamePattern, RefusesWhatItCannotRead) {
    for (const char* host : {"gateway", "10.0.0.0/x", "10.0.0.0/33", "10.0.0.0/-1", "1..2.3", ":::", "::/129"})
        EXPECT_THROW(Pattern("ops", host), ZeltIllegalArgumentException) << host;
    EXPECT_THROW(Pattern("[ops", ""), ZeltIllegalArgumentException);
}

TEST(NamePatternList, WithoutHostsAnAtSignBelongsToTheName) {
    PatternList list;
    list.add_text("ops@10.0.0.0/8");
    list.add_text("adm*");

    EXPECT_TRUE(list.matches("ops@10.0.0.0/8"));
    EXPECT_FALSE(list.matches("ops", address_of("10.0.0.1")));
    EXPECT_THROW(list.add({"ops", "10.0.0.1"}), ZeltIllegalArgumentException);
    EXPECT_THROW(list.set_host_allowed(true), ZeltIllegalStateException);
    EXPECT_EQ(list.to_text(), "ops@10.0.0.0/8 adm*");

    EXPECT_THROW(list.has_next(), ZeltIllegalStateException);
    list.begin();
    list.next();
    EXPECT_EQ(list.next().to_text(), "adm*");
    EXPECT_THROW(list.next(), ZeltIllegalStateException);
}

TEST(LoginPolicy, DenyListsBeatAllowLists) {
    const struct {
        const char *allow_users, *allow_groups, *deny_users, *deny_groups;
        bool admitted;
    } cases[] = {
        {"", "", "", "", true},
        {"ops", "other", "", "", true},
        {"other", "root", "", "", true},
        {"other", "", "", "", false},
        {"", "other", "", "", false},
        {"", "root@10.0.0.0/8", "", "", false},
        {"ops", "", "", "root", false},
        {"ops", "", "o*@10.0.0.0/8", "", false},
        {"ops", "", "o*@11.0.0.0/8", "other", true},
    };
    for (const auto& row : cases) {
        LoginPolicy policy(
            {list_of(row.allow_users), list_of(row.allow_groups), list_of(row.deny_users), list_of(row.deny_groups)},
            std::make_unique<FixedAccounts>(std::vector{kRootGroup}));
        EXPECT_EQ(policy.can_login("ops", address_of("10.1.1.1")), row.admitted) << "row " << &row - cases;
    }
}

TEST(LoginPolicy, RefusesWhenTheGroupsCannotBeKnown) {
    LoginPolicy too_many({}, std::make_unique<FixedAccounts>(std::vector(1001, kRootGroup)));
    EXPECT_FALSE(too_many.can_login("ops", {}));

    test::Process child([] {
        // A second name service would hide the failure of the first.
        __nss_configure_lookup("group", "files");
        LoginPolicy policy({.allow_users = {}, .allow_groups = {}, .deny_users = {}, .deny_groups = list_of("other")},
                           std::make_unique<FixedAccounts>(std::vector{kRootGroup}));
        if (!policy.can_login("ops", {}))
            return 2;
        // Without a descriptor to spare, the group file cannot be opened.
        rlimit usual{};
        getrlimit(RLIMIT_NOFILE, &usual);
        const rlimit none{0, usual.rlim_max};
        setrlimit(RLIMIT_NOFILE, &none);
        const bool admitted = policy.can_login("ops", {});
        // UBSan needs a pipe to check the policy's destruction.
        setrlimit(RLIMIT_NOFILE, &usual);
        return admitted ? 3 : 0;
    });
    EXPECT_EQ(child.wait().status, 0);
}

std::string show(const std::optional<KivtUtility::ParsedAddress>& parsed) {
    return parsed ? std::string(parsed->address) + " | " + std::string(parsed->rest) : "refused";
}

TEST(Addresses, AreSplitFromWhatFollowsThem) {
    EXPECT_EQ(show(KivtUtility::parse_inet_addr("192.0.2.7:22", ':')), "192.0.2.7 | 22");
    EXPECT_EQ(show(KivtUtility::parse_inet_addr("1..2.3")), "1..2.3 | ");
    for (const char* text : {"256.1.1.1", "1.2.3", "1.2.3.a", "0001.1.1.1", "1.2.3.4.5", "1.2.3.4:22", ""})
        EXPECT_EQ(show(KivtUtility::parse_inet_addr(text)), "refused") << text;

    constexpr auto kBracketed = KivtUtility::Brackets::kRequired;
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("[fe80::1]:22", ':', kBracketed)), "fe80::1 | 22");
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("[fe80::1", ':', kBracketed)), "refused");
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("[fe80::1%eth0]:22", ':', kBracketed)), "fe80::1%eth0 | 22");
    // A host in brackets may end in an IPv4 address; a pattern's network is hexadecimal groups alone.
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("[::ffff:192.0.2.7]:22", ':', kBracketed)), "::ffff:192.0.2.7 | 22");
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("[64:ff9b::1.2.3.4%eth0]", ':', kBracketed)),
              "64:ff9b::1.2.3.4%eth0 | ");
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("[ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255]", ':', kBracketed)),
              "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255 | ");
    for (const char* text : {"[fe80::1%]:22", "[fe80::1%a/b]", "[fe80::1%eth0%1]", "[%eth0]", "[g::1%eth0]",
                             "[::ffff:256.0.0.1]", "[::ffff:1.2.3]", "[::1.2.3.4.5]", "[:1.2.3.4]", "[1.2.3.4]",
                             "[::g:1.2.3.4]", "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255]"})
        EXPECT_EQ(show(KivtUtility::parse_inet6_addr(text, ':', kBracketed)), "refused") << text;
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("::ffff:192.0.2.7")), "refused");
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("fe80::1%eth0")), "refused");
    EXPECT_EQ(show(KivtUtility::parse_inet6_addr("fe80::1")), "fe80::1 | ");
    for (const char* text : {"g::1", "12345::1", ":"})
        EXPECT_EQ(show(KivtUtility::parse_inet6_addr(text)), "refused") << text;
}

TEST(Addresses, AreWrittenWithTheirPort) {
    EXPECT_EQ(KivtUtility::sockaddr_to_text({AF_INET, htons(22), {htonl(0xC0000207)}, {}}), "192.0.2.7:22");
    EXPECT_EQ(KivtUtility::sockaddr6_to_text({AF_INET6, htons(22), 0, in6addr_loopback, 0}), "::1:22");
}

TEST(Addresses, ASocketCallGetsAShareOfTheTimeOut) {
    using std::chrono::seconds;
    const std::array<int, 3> cases[] = {{30, 0, 3}, {5, 0, 1}, {30, 10, 10}, {30, 60, 30}};
    for (const auto& [timeout, specified, share] : cases)
        EXPECT_EQ(KivtUtility::get_io_timeout(seconds(timeout), seconds(specified)).count(), share);
}

}  // namespace

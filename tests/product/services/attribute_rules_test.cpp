/*
 * Checks the text rules that change file modes, owners and groups: what they parse into, which
 * texts are refused with which exception, and what they do to file attributes. Tables of cases
 * drive the parsing and owner tests. Owner rules are applied in order until one reports a match.
 */
#include <gmock/gmock.h>

#include "product/services/attributes/mode_modifier.h"
#include "product/services/attributes/owner_group_map.h"
#include "runtime/io/file_attributes.h"

namespace _kiv::util {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::io::ZeltFileAttributes;

TEST(ModeModifiers, AreParsedGroupByGroup) {
    // Each modifier is written as hex flags, octal mask, operation numbers and octal permission
    // bits, where = is 1, + is 2 and - is 4. So u+x gives "0 4700 2 111;": the mask covers setuid
    // and the user's bits. A trailing comma adds nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"u+x,go-w,", "0 4700 2 111;0 3077 4 222;"},
        {"a=rX", "80 7777 1 444;"},
        {"00644", "0 7777 1 644;"},
        {"+644", "0 7777 2 644;"},
        {"Dg=u", "4040 2070 1 0;"},
        {"Fu+r-w", "8000 4700 2 444;0 4700 4 222;"},
        {"u+-r", "0 4700 24 444;"},
        {"-x+u", "0 0 4 111;40 0 2 0;"},
    };
    for (const auto& [text, expected] : cases) {
        std::string parsed;
        for (const KivuUnixModeModifier& modifier : KivuUnixModeModifierList(text)) {
            std::string operations;
            for (const auto operation : modifier.get_operations())
                operations += std::to_string(static_cast<int>(operation));
            parsed += zelt::_rt::format_text("%x %o %s %o;", modifier.get_flags(), modifier.get_mask(),
                                             operations.c_str(), modifier.get_modifier());
        }
        EXPECT_EQ(parsed, expected) << text;
    }
}

TEST(ModeModifiers, RefuseBadTextsAndAnUnsetCursor) {
    for (const char* text : {"r", "+u", "u+7", "FD644", "uF+r", "64x", "648", "u+r-7"})
        EXPECT_THROW(KivuUnixModeModifierList::validate(text), ZeltIllegalArgumentException) << text;
    for (const char* text : {",u+r", "u+r,,g+w", "F", "u+++++++++r"})
        EXPECT_THROW(KivuUnixModeModifierList::validate(text), ZeltIllegalStateException) << text;
    // The text is valid, but next() throws when it is the first call on the list.
    EXPECT_THROW(KivuUnixModeModifierList("u+x").next(), ZeltIllegalStateException);
}

TEST(OwnerMaps, TheFirstRuleThatMatchesReplacesTheOwner) {
    // A target that is a number sets the uid and drops the name; other text sets only the name.
    // 4294967296 doesn't fit 32 bits and so becomes a name. Ranges include their ends: 200 matches
    // 100-200, 201 doesn't. The empty target in "*:" keeps the owner, yet ends the search before
    // "*:9".
    const struct {
        const char* rules;
        std::uint32_t uid;
        std::string_view name;
        const char* result;
    } cases[] = {
        {"100-200:7", 200, "al", "7:"},
        {"100-200:7", 201, "al", "201:al"},
        {"5:8,*:bob", 6, "al", "6:bob"},
        {"ALICE:b:c", 1, "alice", "1:b:c"},
        {"AL?CE:x,al?ce:y", 1, "alice", "1:y"},
        {":9", 1000, "", "9:"},
        {":9", 0, "", "0:"},
        {"*:,,*:9", 1, "al", "1:al"},
        {"*:4294967296", 1, "", "1:4294967296"},
    };
    for (const auto& each : cases) {
        // An empty name leaves its flag unset, the state that ":9" matches for uid 1000 but not
        // for uid 0.
        const auto flags = ZeltFileAttributes::kUid | (each.name.empty() ? 0 : ZeltFileAttributes::kOwnerName);
        auto attributes =
            ZeltFileAttributes::create_from_values({.flags = flags, .uid = each.uid, .owner_name = each.name});
        for (const KivuUnixOwnerMap& map : KivuUnixOwnerMapList(each.rules)) {
            if (map.apply(attributes, /*empty_matches_all=*/false))
                break;
        }
        EXPECT_EQ(std::to_string(attributes.get_uid()) + ":" + attributes.get_owner_name(), each.result) << each.rules;
    }
    for (const char* text : {"alice", "a:b,c", "[*:x"})
        EXPECT_THROW(KivuUnixOwnerMapList::validate(text), ZeltIllegalArgumentException) << text;
}

TEST(GroupMaps, ComeFromASpecifierAndNeedAGroupToReplace) {
    const KivuUnixOwnerGroupSpecifier specifier(":50");
    EXPECT_EQ(specifier.to_owner_map_text(), "");
    const KivuUnixGroupMapList maps(specifier.to_group_map_text());

    auto without_group = ZeltFileAttributes::create_from_values({.flags = ZeltFileAttributes::kUid});
    // Without a gid there is nothing to replace, so even a rule for every group reports no match.
    EXPECT_FALSE(maps.begin()->apply(without_group, /*empty_matches_all=*/false));
    auto with_group = ZeltFileAttributes::create_from_values({.flags = ZeltFileAttributes::kGid, .gid = 1});
    EXPECT_TRUE(maps.begin()->apply(with_group, /*empty_matches_all=*/false));
    EXPECT_EQ(with_group.get_gid(), 50u);
    EXPECT_THROW(KivuUnixOwnerGroupSpecifier::validate("a:b:c"), ZeltIllegalArgumentException);
}

}  // namespace
}  // namespace _kiv::util

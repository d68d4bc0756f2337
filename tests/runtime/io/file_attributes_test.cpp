/*
 * Checks file attributes both as a binary record and as something to capture from a file and apply
 * to it. The record tests go from bytes to values and back: eight leading bytes, 48 more of fixed
 * part, then optional parts that the flags announce. The other tests build attributes from values,
 * try them on paths or on a file in a temporary folder, and capture that file again to see what
 * came of it. The flags decide which values count.
 */
#include "runtime/io/file_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "runtime/core/std/users.h"
#include "runtime/io/exception.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace zelt::io {
namespace {

using test::from_hex;
using test::thrown_by;
using testing::HasSubstr;
using Attributes = ZeltFileAttributes;

/// A record of the given first eight bytes, zeros for the rest of the fixed part, and a tail.
Bytes record(const std::string& head, const std::string& tail = {}) {
    return from_hex(head + std::string(2 * 48, '0') + tail);
}

Attributes parse(ByteView bytes) {
    return {Attributes::Type::kStat, bytes};
}

TEST(AttributeRecord, IsWrittenBigEndianAndCountsAnAbsentSize) {
    constexpr std::int64_t kTime = 1'700'000'000;
    // The expected record ends at its 56th byte, yet its length says 0x40, which is 64: the eight
    // bytes of a size are counted although there is none.
    const auto attributes = Attributes::create_from_values({.flags = 0xFC000000,
                                                            .mode = 0100644,
                                                            .uid = 1000,
                                                            .gid = 1000,
                                                            .atime = kTime,
                                                            .mtime = kTime,
                                                            .ctime = kTime});
    EXPECT_EQ(copy_of(attributes.get_buffer()),
              from_hex("01010040 FC000000 000081A4 000003E8 000003E8 000000006553F100 000000006553F100"
                       "000000006553F100 0000000000000000 00000000"));
}

TEST(AttributeRecord, CarriesEveryPart) {
    // Here the length is exact: 56 fixed bytes, 8 of size, 2 + 3 for "ann", 2 + 2 for "op" and 8
    // of device make 81, which is 0x51.
    const Bytes bytes = from_hex(
        "01020051 FDCC0000 000041ED 00000001 00000002 FFFFFFFFFFFFFFFD 0000000000000004"
        "0000000000000005 0000000000000006 00000001 0000000100000000 0003616E6E 00026F70"
        "0000000000000103");
    Attributes attributes = parse(bytes);
    // parse() passes kStat, but the record's own type byte, 2, prevails.
    EXPECT_EQ(attributes.get_type(), Attributes::Type::kLstat);
    EXPECT_EQ(attributes.get_mtime().tv_sec, -3);
    EXPECT_EQ(attributes.get_atime().tv_sec, 4);
    EXPECT_EQ(attributes.get_device(), 0x103);
    EXPECT_TRUE(attributes.is_read_only());
    EXPECT_THAT(attributes.to_string(),
                testing::MatchesRegex(R"(type\(2\), mode\(---rwxr-xr-x\), owner\(1\), owner_name\(ann\), group\(2\), )"
                                      R"(group_name\(op\), mtime\(19.*\), ux_ctime\(19.*\), atime\(19.*\), )"
                                      R"(fsize\(4294967296\))"));
    attributes.write_record();
    EXPECT_EQ(copy_of(attributes.get_buffer()), bytes);
}

TEST(AttributeRecord, RefusesWhatIsMalformed) {
    // The fixed part takes 56 bytes, so a length of 0x37, which is 55, is too small. In the last
    // row the name "a" is whole but leaves one byte for the device, which takes eight: a record
    // may stop between optional parts, not inside one.
    const std::pair<Bytes, const char*> cases[] = {
        {{}, "length of attribute."},
        {from_hex("01010040"), "length of attribute."},
        {record("01010037 00000000"), "length of attribute."},
        {record("02010040 00000000"), "revision of attribute."},
        {record("01050040 00000000"), "type of attribute."},
        {record("01010040 00800000", "00000000"), "length of attribute for size field."},
        {record("01010040 00080000", "0002 61"), "length of attribute for size field."},
        {record("01010040 00440000", "0001 61 00"), "length of attribute for dev field."},
    };
    for (const auto& malformed : cases)
        EXPECT_EQ(thrown_by<ZeltIOException>([&] { parse(malformed.first); }).get_message(),
                  std::string("Unexpected ") + malformed.second);
}

TEST(AttributeRecord, MayEndAfterAnOptionalPart) {
    // Three flags announce optional parts and the tail holds one. Reading gives the absent group
    // name as empty, but such attributes can't be written as a record again.
    Attributes attributes = parse(record("01010040 004C0000", "0001 61"));
    EXPECT_EQ(attributes.get_owner_name(), "a");
    EXPECT_EQ(attributes.get_group_name(), "");
    EXPECT_THROW(attributes.write_record(), _rt::ZeltIllegalStateException);
}

TEST(FileAttributes, StayAsTheyWereAfterAFailure) {
    auto attributes = Attributes::create_from_values({.flags = Attributes::kMode, .mode = 0400});
    // The name alone would fit a two-byte length, but with the 56 fixed bytes the record would
    // pass 65,535.
    const std::string long_name(65'500, 'n');
    EXPECT_THROW(attributes.set_values({.flags = Attributes::kMtime}), _rt::ZeltNullPointerException);
    EXPECT_THROW(attributes.set_values({.flags = Attributes::kOwnerName, .owner_name = long_name}), ZeltIOException);
    EXPECT_THROW(attributes.capture_stat("/no/such/file"), ZeltFileNotFoundException);
    EXPECT_THROW(attributes.replace_by_uid(1), _rt::ZeltIllegalStateException);
    EXPECT_EQ(attributes.to_string(), "type(1), mode(---r--------)");

    attributes.reset();
    EXPECT_THROW(attributes.get_mode(), _rt::ZeltIllegalStateException);
    EXPECT_THROW(attributes.save_as_stat("f"), _rt::ZeltIllegalStateException);
}

TEST(FileAttributes, NameEveryOwnerButRoot) {
    const test::TempDir folder;
    const std::string path = folder.write("f", "abc");
    // Root's name is left out on capture, as the last check shows, so root tests with uid 1.
    // Anyone else keeps to their own id, as giving a file away takes root.
    const uid_t owner = geteuid() == 0 ? 1 : geteuid();
    const auto name = zelt_get_user_name_by_uid_2(owner);
    if (!name)
        GTEST_SKIP() << "This user has no name.";

    // The name wins over an id that means nothing here.
    auto given = Attributes::create_from_values({.flags = Attributes::kUid, .uid = 54321});
    given.replace_by_owner_name(*name);
    given.save_as_stat(path);

    const Attributes captured =
        parse(Attributes::create_by_stat(path, Attributes::kSize | Attributes::kOwnerName).get_buffer());
    EXPECT_EQ(captured.get_uid(), owner);
    EXPECT_EQ(captured.get_owner_name(), *name);
    EXPECT_EQ(captured.get_size(), 3);
    EXPECT_FALSE(Attributes::create_by_stat("/", Attributes::kOwnerName).has_flags(Attributes::kOwnerName));
}

TEST(ApplyAttributes, DerivesTheMode) {
    // In the second row 0770 gives its read bits 0440 and execute bits 0110 but not its write
    // bits, and the file's 0200 stays: 0750. Alone, kAdjustExecute clears the execute bits if the
    // word has none. If the word has some, it adds them wherever the file can be read (0640
    // becomes 0750), but leaves a file that is executable already as it is (0744).
    const struct {
        Attributes::Flags flags;
        mode_t word, before, after;
        bool changed = true;
    } cases[] = {
        {Attributes::kMode | Attributes::kAddRead, 0600, 0755, 0600},
        {Attributes::kAddRead | Attributes::kAddExecute, 0770, 0200, 0750},
        {Attributes::kAddWrite | Attributes::kAdjustExecute, 0777, 0400, 0622},
        {Attributes::kAdjustExecute, 0644, 0755, 0644},
        {Attributes::kAdjustExecute, 0755, 0640, 0750},
        {Attributes::kAdjustExecute, 0755, 0744, 0744, false},
        {0, 0777, 0600, 0600, false},
    };
    const test::TempDir folder;
    const std::string path = folder.write("f");
    for (const auto& step : cases) {
        ASSERT_EQ(chmod(path.c_str(), step.before), 0);
        const auto attributes = Attributes::create_from_values({.flags = step.flags, .mode = step.word});
        EXPECT_EQ(attributes.save_as_stat(path), step.changed);
        EXPECT_EQ(Attributes::create_by_stat(path).get_mode(), S_IFREG | step.after);
    }

    auto from_base = Attributes::create_from_values({.flags = Attributes::kAdjustExecute, .mode = 0100});
    // The base mode takes the place of the file's own, which is 0600 by now: execute goes where
    // 0404 has read, giving 0505 and not 0700.
    from_base.set_base_mode(0404);
    from_base.save_as_stat(path);
    EXPECT_EQ(Attributes::create_by_stat(path).get_mode(), S_IFREG | 0505);
}

TEST(ApplyAttributes, FollowsTheFailurePolicy) {
    const test::CapturedLog log;
    // With no policy set, a failure doesn't stop the rest, and those of chmod and stat are both
    // logged. With either throwing policy the exception is the one about chmod.
    auto attributes = Attributes::create_from_values({.flags = Attributes::kMode | Attributes::kUid});
    attributes.save_as_stat("/no/such");
    EXPECT_THAT(log.text(), HasSubstr("A file was not found in calling chmod (/no/such)."));
    EXPECT_THAT(log.text(), HasSubstr("A file was not found in calling stat (/no/such)."));

    for (const auto policy : {Attributes::FailurePolicy::kThrowAtOnce, Attributes::FailurePolicy::kThrowAtEnd}) {
        attributes.set_failure_policy(policy);
        EXPECT_EQ(thrown_by<ZeltFileNotFoundException>([&] { attributes.save_as_stat("/no/such"); }).get_message(),
                  "A file was not found in calling chmod.");
    }
}

}  // namespace
}  // namespace zelt::io

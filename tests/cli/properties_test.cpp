/*
 * Turns short texts into typed properties and compares the parts that come out, or expects
 * ZeltIllegalArgumentException where a text is unfit. A property is built by from_text or
 * from_value and may then be changed in place by set_text, which must leave alone what the text
 * does not name. Dates are worked out against a moment that the test passes in, so the results do
 * not depend on the clock.
 */
#include <gmock/gmock.h>

#include "cli/prop/composites.h"
#include "cli/prop/date_and_time.h"
#include "cli/prop/logs.h"
#include "cli/prop/xarn.h"
#include "runtime/core/date_time.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;

// Property needs a static from_text(name, text). A text that is accepted by mistake is named in
// the failure.
template <class Property>
void expect_refused(std::initializer_list<const char*> texts) {
    for (const char* text : texts)
        EXPECT_THROW(Property::from_text("name", text), ZeltIllegalArgumentException) << text;
}

TEST(Property, ARefusedNumberLeavesTheOldOne) {
    auto number = KivCLIUIntegerProperty::from_value("name", 7, /*specified=*/false);
    // 4294967296 is 2^32, one too many for the type. The text has to be judged before anything is
    // stored, so both the value and the specified flag survive.
    EXPECT_THROW(number.set_text("4294967296"), ZeltIllegalArgumentException);
    EXPECT_FALSE(number.is_specified());
    EXPECT_EQ(number.get(), 7u);

    number.set_text("12abc");
    // Reading stops at the first character that is no digit, so "12abc" is 12. The cast by
    // reference throws if the clone has lost its concrete type.
    EXPECT_EQ(dynamic_cast<const KivCLIUIntegerProperty&>(*number.clone()).get(), 12u);
    // 4294967297 is 2^32 + 1 and would become a valid 1 if it were cut down before its range is
    // checked.
    expect_refused<KivCLIUShortProperty>({"65536", "-1", "4294967297"});
    expect_refused<KivCLIIntegerProperty>({"2147483648", "-2147483649"});
}

TEST(Property, XarnTakesFiveFields) {
    // 4MB is 4 * 1024 * 1024. 8EB is 2^63 and 3GB is 3221225472; both exceed their types and are
    // lowered to the largest value. A sixth field is ignored, but an empty one among the five is
    // refused.
    const auto xarn = KivCLIXarnProperty::from_text("udp", "12345:s:4MB:8EB:3GB:ignored");
    EXPECT_EQ(xarn.get_port(), 12345);
    EXPECT_EQ(xarn.get_cong_control(), "FAIR_FAST_START");
    EXPECT_EQ(xarn.get_sending_buffer_size(), 4194304);
    EXPECT_EQ(xarn.get_receiving_buffer_size(), INT64_MAX);
    EXPECT_EQ(xarn.get_mss(), INT32_MAX);
    expect_refused<KivCLIXarnProperty>(
        {"D::D:D:D", "D:fast:D:D:D", "70000:D:D:D:D", "0:D:D:D:D", "D:D:abc:D:D", "D:D:D:0:D", "D:D:D:D:8N"});
}

TEST(Property, TheMultiRunSwitchSaysWhereTheLogGoes) {
    // The columns are the text, is_through and is_log_selected. A bare colon counts as no switch
    // at all, and AT turns both off. Switches are case-sensitive, as "/r:at" below is refused.
    const std::tuple<const char*, bool, bool> cases[] = {
        {"/r", true, false},     {"/r:", true, false},     {"/r:full", false, true},
        {"/r:AT", false, false}, {"/r:RL:x", false, true},
    };
    for (const auto& [text, through, log_selected] : cases) {
        const auto multi_run = KivCLIMultiRunProperty::from_text("multi-run", text);
        EXPECT_EQ(multi_run.get_record_path(), "/r");
        EXPECT_EQ(multi_run.is_through(), through) << text;
        EXPECT_EQ(multi_run.is_log_selected(), log_selected) << text;
    }
    expect_refused<KivCLIMultiRunProperty>({"/r:at", "/r:AX"});
}

TEST(Property, ALogTextChangesOnlyWhatItNames) {
    auto log = KivCLIApplicationLogProperty::from_text("log", "warning yes FileSize 10MB 5 app.log");
    EXPECT_EQ(log.get_level(), zelt::_std::LogLevel::kWarn);
    log.set_text("WARN");
    EXPECT_EQ(log.get_level_name(), "INFO");
    EXPECT_TRUE(log.is_enabled() && log.is_rolling_in_file_size());
    // 10 * 1048576 bytes, kept from the first text, as are the enabled flag and the path.
    EXPECT_EQ(log.get_rolling_file_size(), 10485760);
    EXPECT_EQ(log.get_path(), "app.log");

    log.set_text("DEBUG datepattern yyyy-MM");
    // The two ways of rolling exclude each other: naming a date pattern ends rolling by size.
    EXPECT_TRUE(log.is_rolling_in_date_pattern() && !log.is_rolling_in_file_size());
    expect_refused<KivCLIApplicationStatLogProperty>({"yes FileSize 0 3", "yes FileSize 1MB", "yes Weekly"});
}

TEST(Property, CompositesFillInWhatIsLeftOut) {
    const auto concurrency = KivCLIMemoryTransferConcurrencyProperty::from_text("name", "4");
    EXPECT_EQ(concurrency.get_wait_type(), KivCLIMemoryTransferConcurrencyProperty::WaitType::kCondition);
    EXPECT_EQ(concurrency.get_expiration_in_nsec(), 1u);
    EXPECT_EQ(KivCLINoDiskIOProperty::from_text("name", ":100::1024:5").get_file_size(), 1024u);
    EXPECT_FALSE(KivCLIRemoteOperationCallProperty::from_text("name", ":server1").has_port());
    EXPECT_EQ(KivCLITransportStatisticsLoggingProperty::from_text("name", "  no   7").get_amount_of_cache(), 7u);

    const auto saving = KivCLIAtomicLikeSavingProperty::from_text("name", "yes rand12 RAND /tmp/in");
    // The suffix keeps its given length of 12, and the prefix without a number gets 6. Below, a
    // random part of 17 and a fixed suffix of 17 characters are both too long.
    EXPECT_EQ(saving.display_suffix() + saving.display_prefix() + saving.get_temporary_directory(),
              "rand(12)RAND(6)/tmp/in");

    expect_refused<KivCLIMemoryTransferConcurrencyProperty>({"", "4 spin"});
    expect_refused<KivCLINoDiskIOProperty>({"100", "4294967296:1"});
    expect_refused<KivCLIRemoteOperationCallProperty>({":", "server1:70000"});
    expect_refused<KivCLIAtomicLikeSavingProperty>({"no .tmp", "yes RAND17 NONE", "yes .suffix-of-17-chr NONE"});
    // An object without any text is a matter of state and not of a bad argument, hence the other
    // exception.
    EXPECT_THROW(KivCLINoDiskIOProperty().get_file_size(), zelt::_rt::ZeltIllegalStateException);
}

TEST(DateAndTime, NamesTheNextSuchMoment) {
    std::tm local{};
    strptime("2026-01-15 10:30:20", "%Y-%m-%d %H:%M:%S", &local);
    // strptime does not settle daylight saving time; -1 lets mktime work it out for the local
    // zone.
    local.tm_isdst = -1;
    const std::time_t now = std::mktime(&local);

    // Parts left out are filled so that the moment lies ahead of 10:30:20 on January 15. "9:" has
    // passed today and means tomorrow, "10" moves to February, and "1/10" to the next year.
    const std::pair<const char*, const char*> cases[] = {
        {"T11:05", "2026/01/15 11:05:00"}, {"9:", "2026/01/16 09:00:00"},          {":15", "2026/01/15 11:15:00"},
        {":", "2026/01/15 10:31:00"},      {"20", "2026/01/20 00:00:00"},          {"10", "2026/02/10 00:00:00"},
        {"1/10", "2027/01/10 00:00:00"},   {"27-3-4T5:06", "2027/03/04 05:06:00"},
    };
    for (const auto& [text, moment] : cases)
        EXPECT_EQ(zelt::_rt::ZeltDateTime::format_tm(KivCLIDateAndTimeProperty::parse(text, now)), moment) << text;
    // "2025-1-1" names its year, so it cannot be moved forward and is refused as past.
    for (const char* text : {"", "2-30", "2025-1-1", "24:00", "1:2:3", "20T5:", "1--2", "20-", "x", "1-1-1-1"})
        EXPECT_THROW(KivCLIDateAndTimeProperty::parse(text, now), ZeltIllegalArgumentException) << text;
}

}  // namespace
}  // namespace _kiv::_cli::_common::prop

/*
 * Checks how a reason code becomes an exit status, how an exception becomes a reason, and which
 * words reach the log for either. The tests call KivSpiUtility directly and need no started
 * library.
 */
#include <gmock/gmock.h>

#include "api/spi/utility.h"
#include "operation/endpoints/exception.h"
#include "protocol/base/exception.h"
#include "protocol/session/paths/driver_exception.h"
#include "tests/support/captured_log.h"

namespace kiv::_spi {
namespace {

using _kiv::driver::KivdException;
using _kiv::node::KivnException;
using _kiv::proto::KivpException;
using testing::HasSubstr;

TEST(Outcome, OnlyReasonZeroIsASuccess) {
    // Codes that are not in this map must give 90: 0x900A gives 79, but 0x900B gives 90. The loop
    // counter is wider than 16 bits, because a 16-bit one would wrap after 0xFFFF and never end.
    const std::map<unsigned, int> named = {{0, 0},       {0x9004, 72}, {0x9008, 72}, {0x9009, 79},
                                           {0x900A, 79}, {0xBFFA, 79}, {0x9FFD, 99}, {0x9FFE, 99},
                                           {0xB001, 71}, {0xB002, 71}, {0xBFFC, 73}, {0xBFFB, 91}};
    for (unsigned reason = 0; reason <= 0xFFFF; ++reason)
        ASSERT_EQ(KivSpiUtility::exit_status_from_reason(static_cast<Reason>(reason)),
                  named.contains(reason) ? named.at(reason) : 90)
            << reason;
}

TEST(Outcome, AFailureTakesTheReasonOfItsCause) {
    // Without a cause, or with one that carries no code, the reason is 0xBFFB; otherwise the code
    // of the cause is taken. The logged text joins both messages, as in "outer inner". A driver
    // failure without a text logs nothing, since "" matches only an empty log.
    const struct {
        KivnException failure;
        Reason reason;
        testing::Matcher<std::string> logged;
    } cases[] = {
        {KivnException("node", "alone"), 0xBFFB, HasSubstr("Building a point was failed. alone")},
        {KivnException("node", KivpException("proto", "none")), 0xBFFB, HasSubstr("Building a point was failed. none")},
        {KivnException("node", "outer", KivpException("proto", "inner", 0xB001)), 0xB001,
         HasSubstr("Connecting to a remote server was failed. outer inner")},
        {KivnException("node", KivdException("driver", "a", 0xA009)), 0xA009, HasSubstr("File is directory. a")},
        {KivnException("node", KivdException("driver", 0xA005)), 0xA005, ""},
    };
    for (const auto& [failure, reason, logged] : cases) {
        // A new capture for each case, so that earlier text cannot satisfy a later match.
        const test::CapturedLog log;
        EXPECT_EQ(KivSpiUtility::reason_from_exception(failure), reason);
        EXPECT_THAT(log.text(), logged);
    }
}

TEST(Outcome, AReasonAloneHasItsOwnWording) {
    const test::CapturedLog log;
    for (const Reason reason : std::initializer_list<Reason>{0, 0x9008, 0xBFFB, 0xBFFC, 0xA001})
        KivSpiUtility::log_reason(reason);
    // Five reasons leave only two lines. 0xBFFB, worded "Building a point was failed." when it
    // comes from an exception, has no such line here.
    EXPECT_THAT(test::lines_of(log.text()),
                testing::ElementsAre(testing::EndsWith("Authentication was failed in building a point."),
                                     testing::EndsWith("File is not found.")));
}

}  // namespace
}  // namespace kiv::_spi

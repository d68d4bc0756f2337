/*
 * Checks how exceptions carry a source, a message and a chain of causes, and how a caught
 * exception becomes a log line. Causes are built as temporaries and read later, so an exception
 * has to keep its own copy of them. The reporting tests throw inside a captured log and look at
 * the text that the handler leaves there.
 */
#include "runtime/core/exception.h"

#include <gmock/gmock.h>

#include "tests/support/captured_log.h"

namespace zelt::_rt {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

TEST(Exception, DescribesItsWholeChain) {
    // The expected text holds the line on which the exceptions are constructed, so the declaration
    // must stay directly below and on a single line.
    const std::string line = std::to_string(__LINE__ + 1);
    const ZeltIllegalStateException outer("a", "M1", ZeltRuntimeException("b", ZeltException("c", "M3")));

    // The middle exception has no message and is skipped here, whereas the full description still
    // lists it.
    EXPECT_EQ(outer.get_full_message(), "M1 M3");
    EXPECT_EQ(outer.what(), "zelt::_rt::ZeltIllegalStateException @ a:L" + line + " : M1 > " +
                                "zelt::_rt::ZeltRuntimeException @ b:L" + line + " :  > " +
                                "zelt::_rt::ZeltException @ c:L" + line + " : M3");
    EXPECT_FALSE(outer.get_cause().get_cause().has_cause());
    EXPECT_EQ(outer.get_cause().get_cause().get_cause().get_message(), "");
}

TEST(Exception, KeepsTheExactTypeAndFieldsOfACause) {
    const ZeltException outer("a", ZeltInsufficientBufferException("b", 512, "short"));
    const auto copy = outer.clone();

    // The cast succeeds only if both the constructor and the clone kept the cause's dynamic type
    // instead of slicing it to the base.
    const auto* cause = dynamic_cast<const ZeltInsufficientBufferException*>(&copy->get_cause());
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->get_required_size(), 512u);
    EXPECT_EQ(cause->get_message(), "short");
}

TEST(Exception, OfItsOwnTypeIsACauseNotACopy) {
    const ZeltStdException inner("b", ErrorCode{ENOENT});
    const ZeltStdException outer("a", inner);

    EXPECT_TRUE(outer.has_cause());
    // The error code belongs to the inner exception. Had the constructor copied it like a copy
    // constructor, the outer one would have a code and no cause.
    EXPECT_FALSE(outer.has_error_code());
}

TEST(StdException, PutsErrorNumbersAndSignalsIntoWords) {
    const ZeltStdException failed("a", "open", ErrorCode{ENOENT});
    EXPECT_EQ(failed.get_message(), "open Error code (2, No such file or directory)");
    EXPECT_EQ(failed.get_error_code(), ENOENT);
    EXPECT_FALSE(failed.is_signaled());

    const ZeltStdException stopped("a", Signal{19, true});
    EXPECT_EQ(stopped.get_full_message(), "Signal (19)");
    EXPECT_TRUE(stopped.is_stopped());
    // A stop is kept apart from a signal that ended a process, so the number 19 appears in the
    // message but not here.
    EXPECT_EQ(stopped.get_signal(), -1);

    EXPECT_THROW(translate_bad_alloc("a", [] { throw std::bad_alloc(); }), ZeltStdException);
}

// The template keeps the static type, so the throw copies the whole object and not just a base
// part. The report needs an exception in flight and is therefore made inside the handler.
template <class Thrown>
std::string report_of(const Thrown& thrown, _std::LogLevel level) {
    const test::CapturedLog log(level);
    try {
        throw thrown;
    } catch (...) {
        report_current_exception("catcher");
    }
    return log.text();
}

TEST(Exception, IsReportedInAsMuchDetailAsTheLogWants) {
    const ZeltRuntimeException ours("thrower", "broken");
    EXPECT_THAT(report_of(ours, _std::LogLevel::kInfo), AllOf(HasSubstr(": broken\n"), Not(HasSubstr("thrower"))));
    EXPECT_THAT(report_of(ours, _std::LogLevel::kDebug), ContainsRegex("catcher:L[0-9]+:.* @ thrower:L"));
    // Without a message anywhere in the chain, the line would be empty.
    EXPECT_THAT(report_of(ZeltRuntimeException("thrower", ZeltIllegalStateException("deeper")), _std::LogLevel::kInfo),
                HasSubstr(": zelt::_rt::ZeltRuntimeException @ thrower:L"));
    // All that a user learns of an allocation that failed, deep in a thread.
    EXPECT_THAT(report_of(ZeltStdException("thrower", std::bad_alloc()), _std::LogLevel::kInfo),
                HasSubstr(": Out of memory.\n"));
    // Exceptions of foreign types are reported even at the level that hides ordinary errors.
    EXPECT_THAT(report_of(std::logic_error("odd"), _std::LogLevel::kEmerg),
                HasSubstr("Unexpected std::exception was caught.odd\n"));
    EXPECT_THAT(report_of(7, _std::LogLevel::kEmerg), HasSubstr("Unexpected something as exception was caught."));
}

}  // namespace
}  // namespace zelt::_rt

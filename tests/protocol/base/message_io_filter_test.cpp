#include "protocol/base/message_io_filter.h"

#include <gmock/gmock.h>

#include "tests/support/captured_log.h"

namespace _kiv::proto::msg::filter {
namespace {

using zelt::_rt::ZeltStdException;

TEST(MessageIOFilter, RefusesADirectionThatItDoesNotHave) {
    const test::CapturedLog log;
    KivpMessageIOFilter filter;
    zelt::Bytes bytes(1);
    EXPECT_THROW(filter.write(bytes), ZeltStdException);
    EXPECT_THROW(filter.read(bytes, ReadPosition::kInsideMessage), ZeltStdException);
    EXPECT_THAT(log.text(), testing::HasSubstr("Internal error."));
}

TEST(MessageIOFilter, AsksItsCallbackWhetherTheApplicationHasFinished) {
    struct Finished : KivpMessageIOFilterCallback {
        bool is_app_finished() override { return true; }
    } finished;
    KivpMessageIOFilter filter;
    EXPECT_FALSE(filter.is_app_finished());
    filter.set_callback(&finished);
    EXPECT_TRUE(filter.is_app_finished());
}

}  // namespace
}  // namespace _kiv::proto::msg::filter

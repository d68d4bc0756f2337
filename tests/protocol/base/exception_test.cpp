#include "protocol/base/exception.h"

#include <gmock/gmock.h>

#include "protocol/base/transport_exception.h"

namespace _kiv::proto {
namespace {

using testing::StartsWith;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalStateException;

/// Stands for a handler, which this layer cannot make, and counts how often it is deleted.
KivpException::Attachment counted_attachment(int& deletions) {
    return {reinterpret_cast<KivpSessionOperationHandler*>(&deletions), [&deletions](auto*) { ++deletions; }};
}

TEST(ProtocolException, KeepsItsAttachmentToItself) {
    int deletions = 0;
    KivpException rejected("test", reason::kNegotiationFailed, counted_attachment(deletions));

    const KivpException copy = rejected;
    EXPECT_EQ(copy.get_reason(), 0x9009);
    EXPECT_THROW(copy.get_attachment(), ZeltIllegalStateException);
    EXPECT_TRUE(rejected.has_attachment());
    EXPECT_EQ(deletions, 0);

    rejected = copy;
    EXPECT_FALSE(rejected.has_attachment());
    EXPECT_EQ(deletions, 1);
}

TEST(ProtocolException, KeepsItsTypeAndReasonAsACause) {
    const ZeltException outer("outer", KivpException("inner", "refused", reason::kAuthenticationFailed));
    EXPECT_EQ(dynamic_cast<const KivpException&>(outer.get_cause()).get_reason(), 0x9008);
    EXPECT_THAT(outer.get_cause().what(), StartsWith("_kiv::proto::KivpException @ inner"));
}

TEST(TransportException, CountsATimeoutAsAnIOError) {
    using transport::io::KivtIOException;
    using transport::io::KivtTimeoutException;
    EXPECT_THROW(throw KivtTimeoutException("socket"), KivtIOException);
    EXPECT_THAT(KivtTimeoutException("socket").clone()->what(),
                StartsWith("_kiv::transport::KivtTimeoutException @ socket"));
}

}  // namespace
}  // namespace _kiv::proto

#include "operation/remove/session/listeners.h"

#include <gtest/gtest.h>

namespace _kiv::node {
namespace {

TEST(RemoveListeners, KeepTheLastErrorOrElseTheFirstReason) {
    const std::pair<proto::Reason, proto::Reason> given_and_kept[] = {
        {0, 0}, {0x0003, 0x0003}, {0x0004, 0x0003}, {0x8005, 0x8005}, {0x0002, 0x8005}, {0x8001, 0x8001}, {0, 0x8001}};
    const std::string path;
    KivnRemoveResponderEventListener next;
    KivnRemoveResponderEventListener listener(&next);
    for (const auto& [given, kept] : given_and_kept) {
        listener.file_on_completed({1, path, {}, given});
        EXPECT_EQ(listener.get_kept_reason(), kept);
        EXPECT_EQ(next.get_kept_reason(), kept);
    }
}

}  // namespace
}  // namespace _kiv::node

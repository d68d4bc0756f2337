#include <future>

#include <gmock/gmock.h>

#include "protocol/messages/file/file_response.h"
#include "runtime/core/strings.h"
#include "tests/operation/driver/test_adapter.h"
#include "tests/protocol/session/operation/fakes.h"

namespace _kiv::driver::_session {
namespace {

using namespace std::chrono_literals;
using enum proto::msg::MessageKind;
using proto::msg::KivpMultipleFileResponseMessage;
using proto::msg::message_cast;
using Answers = q::KivdSimpleFileResponseMessageQueue;

/// What the session would send, in its order: bundles by their file ids, "req", and signals by their reasons.
std::string drain(KivdSessionAdapter& adapter) {
    std::string sent;
    for (;;) {
        proto::msg::MessageSlots slots;
        adapter.take_next_messages(slots);
        if (slots.empty())
            return sent;
        if (const auto bundle = message_cast<KivpMultipleFileResponseMessage>(slots[kFileResponse])) {
            for (const auto& entry : *bundle)
                sent += std::to_string(entry.get_file_indicator_file_index());
            sent += " ";
        }
        if (slots[kRequest])
            sent += "req ";
        if (slots[kSignal])
            sent += zelt::_rt::format_text("%04X ", slots[kSignal]->get_header().get_signal());
    }
}

TEST(SessionAdapter, BundlesAnswersAndWakesTheSenderOnlyForAWholeMessage) {
    test::FakeOperationHost host;
    test::Adapter adapter;
    adapter.set_session(&host);
    adapter.set_max_messages_once(3);
    adapter.set_max_size_once(1 << 20);

    adapter.answer(1), adapter.answer(2);
    EXPECT_EQ(host.wakeups, 0);
    adapter.answer(3);
    EXPECT_EQ(host.wakeups, 1);
    adapter.answer(4);
    EXPECT_EQ(drain(adapter), "123 ");

    adapter.finish();
    EXPECT_TRUE(adapter.answer(5));
    EXPECT_FALSE(adapter.is_drained());
    EXPECT_EQ(drain(adapter), "4 ");
    EXPECT_TRUE(adapter.is_drained());
}

TEST(SessionAdapter, ASignalOvertakesNothingThatWasOfferedBeforeIt) {
    test::Adapter adapter;
    adapter.answer(1, 1), adapter.answer(2, 1), adapter.answer(3, 1);
    adapter.offer_signal(reason::kPermissionDenied);
    adapter.answer(7), adapter.answer(8), adapter.answer(9);
    EXPECT_EQ(drain(adapter), "7 1 8 2 9 3 A003 ");
}

TEST(SessionAdapter, SendsOnlySignalsOnceItDiscardsOrHasNoMore) {
    for (const bool announces : {false, true}) {
        test::Adapter adapter({.announces_no_more_msgs = announces});
        adapter.answer(1), adapter.offer_req(2);
        adapter.set_discarding();
        adapter.offer_signal(reason::kApplicationAborted);
        EXPECT_EQ(drain(adapter), "9FFD ");

        adapter.answer(2);
        adapter.no_more_msgs();
        EXPECT_EQ(drain(adapter), announces ? "9FFA " : "");
        EXPECT_TRUE(adapter.is_drained());
    }
}

TEST(SessionAdapter, EndsWhenBothSidesHaveOrTheTransportIsGone) {
    test::Adapter adapter;
    adapter.answer(1);
    adapter.finish();
    adapter.no_further_messages();
    EXPECT_FALSE(adapter.has_ended());

    auto ended = std::async(std::launch::async, [&] { return adapter.wait_for_end(1h); });
    EXPECT_THROW(adapter.no_transport_work_anymore(), zelt::_rt::ZeltIllegalStateException);
    EXPECT_TRUE(ended.get());
}

TEST(MessageQueue, RefusesOnlyWhenMessagesAndBytesAreBothMany) {
    Answers small;
    for (std::uint32_t id = 1; id <= 1000; ++id)
        ASSERT_TRUE(small.create_resp_msg(id, 0));
    EXPECT_EQ(small.size(), 1000U);

    Answers large;
    large.set_maxnum_msg_once(1'000'000);
    large.set_maxsize_msg_once(40'000);
    for (std::uint32_t id = 1; large.create_resp_msg(id, 0);)
        ++id;
    EXPECT_EQ(large.size(), 128U);
    EXPECT_LT(large.poll()->get_encoded_length(), 40'100U);
    EXPECT_TRUE(large.create_resp_msg(1, 0));
}

TEST(MessageQueue, AnUrgentAnswerGoesAloneOrClosesItsBundle) {
    Answers queue;
    queue.set_maxnum_msg_once(10);
    queue.set_maxsize_msg_once(1000);
    queue.create_resp_msg(0, 0);
    EXPECT_TRUE(queue.is_empty());

    queue.create_resp_msg(1, reason::kRemovalDeclined, Answers::Flush::kYes);
    const auto single = message_cast<proto::msg::KivpSingleFileResponseMessage>(queue.poll());
    EXPECT_TRUE(single->has_file_response_flags(single->kFailed));
    EXPECT_EQ(single->get_error_code(), reason::kRemovalDeclined);

    queue.create_resp_msg(2, reason::kUnknownFileId);
    queue.create_resp_msg(3, 0, Answers::Flush::kYes);
    const auto bundle = message_cast<KivpMultipleFileResponseMessage>(queue.poll());
    bundle->rewind();
    bundle->next();
    EXPECT_FALSE(bundle->has_file_response_flags(bundle->kSucceeded));
    bundle->next();
    EXPECT_TRUE(bundle->has_file_response_flags(bundle->kSucceeded) && !bundle->has_error());
}

}  // namespace
}  // namespace _kiv::driver::_session

/*
 * Checks how answers about files are gathered into bundles, when the sender is woken for them, and
 * in which order bundles, requests and signals leave. The adapter tests offer answers and then
 * drain the adapter into a string, so one comparison covers grouping, order and loss. The queue
 * tests work one level below, on the queue of responses itself: its limits on count and size, the
 * point at which it refuses, and the encoded bytes. A bundle leaves once a limit, a flush or the
 * end of the answers closes it, so most tests turn on what is still open.
 */
#include <future>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "protocol/messages/file/file_response.h"
#include "runtime/core/strings.h"
#include "tests/operation/driver/test_adapter.h"
#include "tests/protocol/messages/wire.h"
#include "tests/protocol/session/operation/fakes.h"

namespace _kiv::driver::_session {
namespace {

using namespace std::chrono_literals;
using enum proto::msg::MessageKind;
using proto::msg::KivpMultipleFileResponseMessage;
using proto::msg::message_cast;
using Answers = q::KivdSimpleFileResponseMessageQueue;

/// Wires the adapter to the host, with bundles of at most three entries and no limit of size that matters.
void bundle_by_three(test::Adapter& adapter, test::FakeOperationHost& host) {
    adapter.set_session(&host);
    adapter.set_max_messages_once(3);
    // A mebibyte is far more than three entries need, so the count alone closes a bundle.
    adapter.set_max_size_once(1 << 20);
}

/// What the session would send, in its order: bundles by their file ids, "req", and signals by their reasons.
std::string drain(KivdSessionAdapter& adapter) {
    std::string sent;
    // Each turn takes what is ready now, and an empty set of slots ends the loop. Answers in a
    // bundle that is still open are therefore missing from the string.
    for (;;) {
        proto::msg::MessageSlots slots;
        adapter.take_next_messages(slots);
        if (slots.empty())
            return sent;
        // One turn may fill several slots. Their order within a turn is the order of these checks;
        // only the order between turns is the adapter's.
        if (const auto bundle = message_cast<KivpMultipleFileResponseMessage>(slots[kFileResponse])) {
            // Ids of one bundle are joined without a gap: "123 456 " is two bundles of three.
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
    bundle_by_three(adapter, host);

    adapter.answer(1), adapter.answer(2);
    EXPECT_EQ(host.wakeups, 0);
    adapter.answer(3);
    EXPECT_EQ(host.wakeups, 1);
    adapter.answer(4);
    // The fourth answer has opened a new bundle, which is not full and so stays behind.
    EXPECT_EQ(drain(adapter), "123 ");

    adapter.finish();
    // After the end an answer is still accepted, but it goes nowhere: the drain below yields 4 and
    // no 5.
    EXPECT_TRUE(adapter.answer(5));
    EXPECT_FALSE(adapter.is_drained());
    EXPECT_EQ(drain(adapter), "4 ");
    EXPECT_TRUE(adapter.is_drained());
}

TEST(SessionAdapter, TakesARunInOrderUntilTheQueueIsFullAndWakesTheSenderOnceForIt) {
    test::FakeOperationHost host;
    test::Adapter adapter;
    bundle_by_three(adapter, host);

    const std::vector<std::uint32_t> few = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(adapter.answer_each(few), few.size());
    EXPECT_EQ(host.wakeups, 1);
    // Seven answers fill two bundles, and 7 waits in a third. The sender was woken once for the
    // whole run, not once for each bundle.
    EXPECT_EQ(drain(adapter), "123 456 ");

    // Taken before the fault, and so woken for.
    const std::vector<std::uint32_t> faulty = {8, 9, test::Adapter::kUnanswerable, 10};
    // Answers 8 and 9 join the waiting 7 and complete a bundle before the third id throws; 10 is
    // never reached. The sender must still hear of 789, or it would lie there unsent.
    EXPECT_THROW(adapter.answer_each(faulty), zelt::_rt::ZeltIllegalStateException);
    EXPECT_EQ(host.wakeups, 2);
    EXPECT_EQ(drain(adapter), "789 ");

    // Large bundles fill the queue long before the run ends; the rest follows, in order, once there is room.
    adapter.set_max_messages_once(1'000'000);
    // With the count out of the way, the size closes the bundles.
    adapter.set_max_size_once(40'000);
    std::vector<std::uint32_t> many(1'000'000);
    std::iota(many.begin(), many.end(), 11U);
    const std::size_t taken = adapter.answer_each(many);
    ASSERT_GT(taken, 0U);
    ASSERT_LT(taken, many.size());
    // A full queue takes nothing of the rest, so the caller can offer the same ids again later
    // without sending one twice.
    EXPECT_EQ(adapter.answer_each(std::span(many).subspan(taken)), 0U);
    const auto ids = [](std::span<const std::uint32_t> run) {
        std::string joined;
        for (const std::uint32_t id : run)
            joined += std::to_string(id);
        return joined;
    };
    // How many ids fit into a bundle does not matter here, so the gaps go and only the order is
    // compared.
    const auto unspaced = [](std::string sent) {
        std::erase(sent, ' ');
        return sent;
    };
    // Every id that was counted as taken has to come out, so none may be left in an open bundle
    // when the queue refuses.
    EXPECT_EQ(unspaced(drain(adapter)), ids(std::span(many).first(taken)));
    EXPECT_EQ(adapter.answer_each(std::span(many).subspan(taken, 2)), 2U);
    adapter.finish();
    EXPECT_EQ(unspaced(drain(adapter)), ids(std::span(many).subspan(taken, 2)));

    // Once finished, the adapter reports the whole run as taken and sends none of it, so a caller
    // does not wait for room.
    EXPECT_EQ(adapter.answer_each(many), many.size());
    EXPECT_EQ(drain(adapter), "");
}

TEST(SessionAdapter, ASignalOvertakesNothingThatWasOfferedBeforeIt) {
    test::Adapter adapter;
    adapter.answer(1, 1), adapter.answer(2, 1), adapter.answer(3, 1);
    adapter.offer_signal(reason::kPermissionDenied);
    adapter.answer(7), adapter.answer(8), adapter.answer(9);
    // The signal was offered after 1, 2 and 3 and has to leave after the last of them. Answers 7,
    // 8 and 9 came later and may still go ahead of it; the two groups are expected to take turns.
    EXPECT_EQ(drain(adapter), "7 1 8 2 9 3 A003 ");
}

TEST(SessionAdapter, SendsOnlySignalsOnceItDiscardsOrHasNoMore) {
    for (const bool announces : {false, true}) {
        test::Adapter adapter({.announces_no_more_msgs = announces});
        adapter.answer(1), adapter.offer_req(2);
        adapter.set_discarding();
        adapter.offer_signal(reason::kApplicationAborted);
        // Answer 1 and request 2 were offered before the discarding began, and they are dropped
        // all the same.
        EXPECT_EQ(drain(adapter), "9FFD ");

        adapter.answer(2);
        adapter.no_more_msgs();
        // The closing signal appears only if the adapter was set up to announce its end; answer 2
        // appears in neither case.
        EXPECT_EQ(drain(adapter), announces ? "9FFA " : "");
        EXPECT_TRUE(adapter.is_drained());
    }
}

TEST(SessionAdapter, EndsWhenBothSidesHaveOrTheTransportIsGone) {
    test::Adapter adapter;
    adapter.answer(1);
    adapter.finish();
    adapter.no_further_messages();
    // Both sides have finished, but answer 1 has not been taken yet, and that holds the end back.
    EXPECT_FALSE(adapter.has_ended());

    // The launch policy forces a thread of its own; a deferred call would start to wait only in
    // get(), after the transport has gone. The hour is long enough that a true result means a
    // wakeup and not a timeout.
    auto ended = std::async(std::launch::async, [&] { return adapter.wait_for_end(1h); });
    // The call is expected to throw with an answer still unsent, and yet to release whoever waits
    // for the end.
    EXPECT_THROW(adapter.no_transport_work_anymore(), zelt::_rt::ZeltIllegalStateException);
    EXPECT_TRUE(ended.get());
}

TEST(MessageQueue, RefusesOnlyWhenMessagesAndBytesAreBothMany) {
    Answers small;
    for (std::uint32_t id = 1; id <= 1000; ++id)
        ASSERT_TRUE(small.create_resp_msg(id, 0));
    // The size counts messages, and with the limits untouched each answer is a message of its own.
    // A thousand small ones are still no reason to refuse.
    EXPECT_EQ(small.size(), 1000U);

    Answers large;
    large.set_maxnum_msg_once(1'000'000);
    large.set_maxsize_msg_once(40'000);
    for (std::uint32_t id = 1; large.create_resp_msg(id, 0);)
        ++id;
    // Here both are many: 128 messages of about 40,000 bytes each, some five million bytes in all.
    EXPECT_EQ(large.size(), 128U);
    // The margin of 100 bytes is for the entry with which a bundle reaches its limit.
    EXPECT_LT(large.poll()->get_encoded_length(), 40'100U);
    // Taking one message out makes room again.
    EXPECT_TRUE(large.create_resp_msg(1, 0));
}

TEST(MessageQueue, ALimitThatComesDownClosesTheBundleThatItFills) {
    const struct {
        const char* name;
        void (*lower)(Answers&);
        const char* sent;
    } cases[] = {
        {"count", [](Answers& queue) { queue.set_maxnum_msg_once(2); }, "123 4 "},
        {"size", [](Answers& queue) { queue.set_maxsize_msg_once(40); }, "123 4 "},
        {"neither", [](Answers& queue) { queue.set_maxnum_msg_once(8); }, "1234 "},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        Answers queue;
        queue.set_maxnum_msg_once(10);
        queue.set_maxsize_msg_once(1000);
        for (std::uint32_t id = 1; id <= 3; ++id)
            ASSERT_TRUE(queue.create_resp_msg(id, 0));
        // Three answers are waiting in the open bundle. A limit of two, or of 40 bytes, is already
        // passed, so 4 has to start a new bundle; a limit of eight leaves room for it.
        tested.lower(queue);
        ASSERT_TRUE(queue.create_resp_msg(4, 0));
        // Without this the last bundle would stay open and the loop below would miss it.
        queue.flush();

        std::string sent;
        while (const auto bundle = message_cast<KivpMultipleFileResponseMessage>(queue.poll())) {
            for (const auto& entry : *bundle)
                sent += std::to_string(entry.get_file_indicator_file_index());
            sent += " ";
        }
        EXPECT_EQ(sent, tested.sent);
    }
}

TEST(MessageQueue, AnUrgentAnswerGoesAloneOrClosesItsBundle) {
    Answers queue;
    queue.set_maxnum_msg_once(10);
    queue.set_maxsize_msg_once(1000);
    queue.create_resp_msg(0, 0);
    // The answer for id 0 leaves no trace: the next one comes out as a single response, not as a
    // bundle of two.
    EXPECT_TRUE(queue.is_empty());

    queue.create_resp_msg(1, reason::kRemovalDeclined, Answers::Flush::kYes);
    // A flushed answer that finds no open bundle takes the single form. Contrast flush() in the
    // test above, which sends a lone 4 as a bundle.
    const auto single = message_cast<proto::msg::KivpSingleFileResponseMessage>(queue.poll());
    EXPECT_TRUE(single->has_file_response_flags(single->kFailed));
    EXPECT_EQ(single->get_error_code(), reason::kRemovalDeclined);

    queue.create_resp_msg(2, reason::kUnknownFileId);
    // This one finds a bundle open, so it joins it and closes it, and both leave together in the
    // order of the offers.
    queue.create_resp_msg(3, 0, Answers::Flush::kYes);
    const auto bundle = message_cast<KivpMultipleFileResponseMessage>(queue.poll());
    bundle->rewind();
    // After a rewind the cursor stands before the first entry, so one step is needed to reach it.
    bundle->next();
    EXPECT_FALSE(bundle->has_file_response_flags(bundle->kSucceeded));
    bundle->next();
    EXPECT_TRUE(bundle->has_file_response_flags(bundle->kSucceeded) && !bundle->has_error());
}

// Peers read these bytes, so they are worked out by hand. A single answer has the outcome in its preamble and an error
// body (127) for a failure; a bundle has a file indicator (68) and a file response body (69) for each answer.
TEST(MessageQueue, AnswersInTheBytesThatPeersRead) {
    struct Offer {
        std::uint32_t file_id;
        Reason reason;
        Answers::Flush flush;
    };
    const struct {
        const char* name;
        std::vector<Offer> offers;
        const char* sent;
    } cases[] = {
        {"success alone",
         {{5, 0, Answers::Flush::kYes}},
         "13120000 E1000024 00000000 | 00 00 0000 00000005 00 | 01 000000000000 0000000000000000"},
        {"failure alone",
         {{5, reason::kRemovalDeclined, Answers::Flush::kYes}},
         "13120000 E100002C 00000000 | 7F 00 0000 00000005 00 | 02 000000000000 0000000000000000 | 00000001 2C030000"},
        {"bundle",
         {{6, 0, Answers::Flush::kNo}, {7, reason::kUnknownFileId, Answers::Flush::kYes}},
         "13120000 E200005C 00000000 | 44000000 00000000 |"
         "45000001 00000006 | 44040003 00 01 000000000000 0000000000000000 00000000 |"
         "45000001 00000007 | 7F040003 00 02 000000000000 0000000000000000 00000000 | 00000001 90050000"},
    };

    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        Answers queue;
        queue.set_maxnum_msg_once(10);
        queue.set_maxsize_msg_once(1000);
        for (const Offer& offer : tested.offers)
            ASSERT_TRUE(queue.create_resp_msg(offer.file_id, offer.reason, offer.flush));
        const auto message = queue.poll();
        EXPECT_TRUE(queue.is_empty());
        using proto::msg::from_hex;
        using proto::msg::to_hex;
        // The expected text goes through from_hex and back, which drops its spaces and bars.
        EXPECT_EQ(to_hex(proto::msg::encode(*message)), to_hex(from_hex(tested.sent)));
        EXPECT_EQ(to_hex(proto::msg::encode(*proto::msg::sent(message))), to_hex(from_hex(tested.sent)));
    }
}

}  // namespace
}  // namespace _kiv::driver::_session

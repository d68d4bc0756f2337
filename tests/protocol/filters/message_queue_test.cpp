/*
 * Tests the plain message queue and the ordered one, between a producer and a consumer thread
 * where waiting matters. The waits last far longer than a test, so a missed wake-up shows as a
 * hang and not as a slow pass. Both queues refuse a message by returning false, and throw once
 * they have been closed.
 */
#include "protocol/filters/message_queue.h"

#include <future>

#include <gtest/gtest.h>

#include "protocol/messages/session/envelope.h"
#include "tests/protocol/filters/messages.h"

namespace _kiv::proto::filter {
namespace {

using zelt::_rt::ZeltIllegalStateException;

/// Longer than a test may take: only its event can end such a wait.
constexpr std::chrono::hours kForever{1};

// Takes the message by value, so the caller's own reference survives whatever the queue does with
// its argument.
bool push(auto& queue, test::Message message) {
    return queue.push(message);
}

test::Message of_size(std::size_t size) {
    const auto message = msg::KivpCompressedMessage::create_from_header({});
    message->set_payload(zelt::Bytes(size));
    return message;
}

TEST(MessageQueue, IsFullOnlyWithManyMessagesAndManyBytes) {
    KivpFilterMessageQueue small;
    // A thousand small messages do not fill the queue, since their bytes are few.
    for (std::uint32_t i = 0; i < 1'000; ++i)
        ASSERT_TRUE(push(small, test::request(i)));
    EXPECT_EQ(small.pop()->get_message_sequence(), 0U);

    KivpFilterMessageQueue large;
    test::Message message = of_size(1024 * 1024);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(push(large, message));
    // Pushed without the helper, to see that a refused message stays with the caller, who can then
    // try again.
    EXPECT_FALSE(large.push(message));
    EXPECT_TRUE(message);

    auto producer = std::async(std::launch::async, [&] {
        while (!large.push(message))
            large.wait_for_space(kForever);
    });
    // Makes room for one message, which has to be enough to wake the producer.
    large.pop();
    producer.get();

    // Clearing also closes the queue, so a later push throws.
    large.clear();
    EXPECT_FALSE(large.pop());
    EXPECT_THROW(push(large, test::request()), ZeltIllegalStateException);
}

TEST(MessageQueue, LosesNoWakeUp) {
    KivpFilterMessageQueue queue;
    constexpr std::uint32_t kCount = 2'000;
    auto producer = std::async(std::launch::async, [&] {
        for (std::uint32_t i = 0; i < kCount; ++i) {
            push(queue, test::request(i));
            // The producer waits for an empty queue after each message and the consumer for a full
            // one, so the two trade wake-ups up to 2,000 times.
            while (queue.get_count() != 0)
                queue.wait_until_empty(kForever);
        }
    });
    for (std::uint32_t i = 0; i < kCount;) {
        if (const test::Message message = queue.pop())
            EXPECT_EQ(message->get_message_sequence(), i++);
        else
            queue.wait_for_msg(kForever);
    }
}

TEST(OrderedQueue, HoldsMessagesUntilTheGapIsFilled) {
    KivpFilterMessageOrderedQueue queue;
    EXPECT_TRUE(push(queue, test::request(2)));
    EXPECT_TRUE(push(queue, test::request(1)));
    EXPECT_FALSE(push(queue, test::request(1)));
    // Refused as too far ahead of 0, the number that is due.
    EXPECT_FALSE(push(queue, test::request(INT32_MAX)));
    EXPECT_FALSE(queue.pop());

    auto late = std::async(std::launch::async, [&] { push(queue, test::request(0)); });
    // 1 and 2 are already held, but only the arrival of 0 may end this wait; otherwise the first
    // pop would give null.
    queue.wait_for_msg(kForever);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(queue.pop()->get_message_sequence(), i);
    EXPECT_EQ(queue.get_next_sequence(), 3U);
    // 2 has already been handed out, so it is old now.
    EXPECT_FALSE(push(queue, test::request(2)));

    queue.shutdown();
    EXPECT_THROW(push(queue, test::request(3)), ZeltIllegalStateException);
}

}  // namespace
}  // namespace _kiv::proto::filter

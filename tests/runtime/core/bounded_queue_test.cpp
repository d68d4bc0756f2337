/*
 * Checks a bounded queue of owned strings from the producer side, the consumer side and both at
 * once. Offers move an item in or leave it with the caller, and polls hand items out in order.
 * Waits return true when the state they wait for holds, and false after a timeout, a wake or a
 * close. The blocking tests run a wait of an hour in another thread and end it from the test's own
 * thread, so a lost notice shows up as a test that hangs.
 */
#include "runtime/core/bounded_queue.h"

#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zelt {
namespace {

using namespace std::chrono_literals;

/// Longer than a test may take: only its event can end such a wait.
constexpr std::chrono::hours kForever{1};

using Item = std::unique_ptr<std::string>;

// Measures an item for the byte bound. It dereferences the pointer, so only an item that is not
// null can be measured.
struct Length {
    std::uint64_t operator()(const Item& item) const noexcept { return item->size(); }
};

Item item(std::string text) {
    return std::make_unique<std::string>(std::move(text));
}

TEST(BoundedQueue, IsFullOnlyOnceBothBoundsAreReached) {
    struct Case {
        QueueCapacity capacity;
        std::size_t items_taken;  // of ten-byte items
    };
    // Items go in until neither bound has room left. With 25 bytes, the third item enters at 20
    // and brings the total to 30. With a count of 2 and 35 bytes, the count is reached first, but
    // the bytes still admit items at 20 and 30, which makes four. With a count of 5 and 15 bytes,
    // it is the count that admits the last three. Default bounds are zero and thus reached from
    // the start.
    for (const auto& [capacity, items_taken] :
         {Case{{}, 0}, Case{{.count = 3}, 3}, Case{{.bytes = 25}, 3}, Case{{.count = 2, .bytes = 35}, 4},
          Case{{.count = 5, .bytes = 15}, 5}, Case{BoundedQueue<Item>::kUnlimited, 50}}) {
        BoundedQueue<Item, Length> queue(capacity);
        std::size_t taken = 0;
        // The limit of 50 is tested before the offer; otherwise the unlimited queue would hold one
        // item more than was counted.
        for (Item next = item("0123456789"); taken < 50 && queue.offer(next); next = item("0123456789"))
            ++taken;
        EXPECT_EQ(taken, items_taken) << capacity.count << ' ' << capacity.bytes;
        EXPECT_EQ(queue.size(), taken);
        EXPECT_EQ(queue.bytes(), 10 * taken);
    }
}

TEST(BoundedQueue, LeavesARefusedItemWithTheCaller) {
    BoundedQueue<Item, Length> queue({.bytes = 4});
    Item large = item("larger than the bound");
    // An item may overshoot the byte bound: the queue is at 0 of 4 bytes when it arrives and at 21
    // afterwards, so the next one is refused.
    ASSERT_TRUE(queue.offer(large));
    EXPECT_FALSE(large);
    Item refused = item("kept");
    EXPECT_FALSE(queue.offer(refused));
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "kept");

    std::vector<Item> batch;
    batch.push_back(item("a"));
    EXPECT_FALSE(queue.offer_all(batch));
    ASSERT_EQ(batch.size(), 1U);

    const BoundedQueue<Item, Length>::Entry entry = queue.poll_entry();
    EXPECT_EQ(*entry.item, "larger than the bound");
    EXPECT_EQ(entry.bytes, 21U);
    EXPECT_EQ(queue.bytes(), 0U);
    EXPECT_TRUE(queue.offer_all(batch));
    EXPECT_TRUE(batch.empty());
}

TEST(BoundedQueue, TakesABatchAsFarAsItFitsAndGivesOneOutUpToALimit) {
    BoundedQueue<Item> queue({.count = 3});
    std::vector<Item> batch;
    for (const char* text : {"a", "b", "c", "d", "e"})
        batch.push_back(item(text));
    // False means that something was left over. The accepted items are removed from the batch, so
    // the caller can offer the same vector again later.
    EXPECT_FALSE(queue.offer_all(batch));
    ASSERT_EQ(batch.size(), 2U);
    EXPECT_EQ(*batch.front(), "d");

    std::vector<Item> taken;
    EXPECT_EQ(queue.poll_all(taken, 2), 2U);
    EXPECT_EQ(queue.poll_all(taken), 1U);
    EXPECT_EQ(queue.poll_all(taken), 0U);
    ASSERT_EQ(taken.size(), 3U);
    EXPECT_EQ(*taken[0] + *taken[1] + *taken[2], "abc");
    EXPECT_EQ(queue.poll(), nullptr);
}

TEST(BoundedQueue, KeepsTheOrderOfEachOfTwoProducersWithinItsBound) {
    constexpr int kEach = 5'000;
    Wakeup consumer;
    // The queue gets the consumer's wakeup as well, so the consumer can sleep either in the queue
    // or on its own object.
    BoundedQueue<Item> queue({.count = 16}, &consumer);
    const auto produce = [&](char name) {
        for (int i = 0; i < kEach; ++i) {
            Item next = item(name + std::to_string(i));
            // Room that one producer was woken for may be gone to the other by the time it offers,
            // so the offer is repeated until it succeeds.
            while (!queue.offer(next))
                queue.wait_for_room(kForever);
        }
    };
    // Declared after the queue and the wakeup, the threads are joined before either is destroyed.
    std::jthread first(produce, 'a');
    std::jthread second(produce, 'b');

    std::map<char, int> next_of{{'a', 0}, {'b', 0}};
    for (int count = 0; count < 2 * kEach;) {
        EXPECT_LE(queue.size(), 16U);
        if (const Item taken = queue.poll()) {
            EXPECT_EQ(taken->substr(1), std::to_string(next_of[taken->front()]++)) << *taken;
            // Only a real item counts, and the parity of the count picks the way to wait, so both
            // ways are used during the run.
            ++count;
        } else if (count % 2 == 0) {
            queue.wait_for_item(kForever);
        } else {
            consumer.wait_for(kForever);
        }
    }
    EXPECT_EQ(next_of['a'], kEach);
    EXPECT_EQ(next_of['b'], kEach);
}

TEST(BoundedQueue, WakeEndsAWaitOnEachSideAtOnceOrTheNextOne) {
    BoundedQueue<Item> full({.count = 1});
    ASSERT_TRUE(full.offer(item("fills it")));
    BoundedQueue<Item> empty({.count = 1});

    // Whether each is waiting yet or not, the notice ends its wait.
    auto producer = std::async(std::launch::async, [&] { return full.wait_for_room(kForever); });
    auto consumer = std::async(std::launch::async, [&] { return empty.wait_for_item(kForever); });
    full.wake();
    empty.wake();
    // The queue is still full, so the wait reports false although it ended long before its time.
    EXPECT_FALSE(producer.get());
    EXPECT_FALSE(consumer.get());
    auto drainer = std::async(std::launch::async, [&] { return full.wait_until_empty(kForever); });
    full.wake();
    EXPECT_FALSE(drainer.get());

    // A notice is used up by one wait, and one that finds what it waits for leaves it for the next.
    empty.wake();
    ASSERT_TRUE(empty.offer(item("here")));
    EXPECT_TRUE(empty.wait_for_item(kForever));
    // With the item gone, the next wait can end only by the notice saved above. The one after it
    // finds no notice and has to time out, hence its short limit.
    empty.poll();
    EXPECT_FALSE(empty.wait_for_item(kForever));
    EXPECT_FALSE(empty.wait_for_item(1ms));
}

TEST(BoundedQueue, TimedWaitsTimeOut) {
    BoundedQueue<Item> queue({.count = 1});
    EXPECT_FALSE(queue.wait_for_item(1ms));
    EXPECT_TRUE(queue.wait_until_empty(1ms));
    ASSERT_TRUE(queue.offer(item("x")));
    EXPECT_FALSE(queue.wait_for_room(1ms));
    EXPECT_FALSE(queue.wait_until_empty(1ms));
    EXPECT_TRUE(queue.wait_for_item(1ms));
}

TEST(BoundedQueue, AWaitEndsWithTheChangeItWaitsFor) {
    BoundedQueue<Item> queue({});
    auto consumer = std::async(std::launch::async, [&] { return queue.wait_for_item(kForever); });
    auto producer = std::async(std::launch::async, [&] { return queue.wait_for_room(kForever); });
    // Bounds of zero make even an empty queue full, so the producer can be released only by this
    // change.
    queue.set_capacity({.count = 1});
    EXPECT_TRUE(producer.get());
    ASSERT_TRUE(queue.offer(item("x")));
    EXPECT_TRUE(consumer.get());

    auto drainer = std::async(std::launch::async, [&] { return queue.wait_until_empty(kForever); });
    queue.poll();
    EXPECT_TRUE(drainer.get());
}

TEST(BoundedQueue, ClosingDropsTheItemsRefusesMoreAndWakesBothSides) {
    BoundedQueue<Item, Length> full({.count = 1});
    ASSERT_TRUE(full.offer(item("dropped")));
    BoundedQueue<Item, Length> empty({.count = 1});
    auto producer = std::async(std::launch::async, [&] { return full.wait_for_room(kForever); });
    auto consumer = std::async(std::launch::async, [&] { return empty.wait_for_item(kForever); });
    full.close();
    empty.close();
    // Closing empties the queue, yet the producer is not told that there is room, since a closed
    // queue accepts nothing.
    EXPECT_FALSE(producer.get());
    EXPECT_FALSE(consumer.get());

    EXPECT_TRUE(full.is_closed());
    EXPECT_EQ(full.size(), 0U);
    EXPECT_EQ(full.bytes(), 0U);
    EXPECT_EQ(full.poll(), nullptr);
    Item refused = item("refused");
    EXPECT_FALSE(full.offer(refused));
    EXPECT_TRUE(refused);
    std::vector<Item> batch;
    batch.push_back(item("refused"));
    EXPECT_FALSE(full.offer_all(batch));
    EXPECT_EQ(batch.size(), 1U);
}

TEST(BoundedQueue, ClearedCountersLeaveTheItemsButTakeNothingMore) {
    BoundedQueue<Item, Length> queue({.bytes = 100});
    ASSERT_TRUE(queue.offer(item("abc")));
    queue.clear_counters();
    EXPECT_EQ(queue.bytes(), 0U);
    EXPECT_FALSE(queue.offer(item("def")));
    queue.set_capacity({.bytes = 100});
    ASSERT_TRUE(queue.offer(item("def")));
    EXPECT_EQ(*queue.poll(), "abc");
    // The item from before the clearing no longer weighs anything: the count goes from 0 to 3 with
    // the second item and stays there when the first one leaves.
    EXPECT_EQ(queue.bytes(), 3U);
}

}  // namespace
}  // namespace zelt

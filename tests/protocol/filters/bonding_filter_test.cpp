/*
 * Plays both ends of the channel bonding filter: a Session that hands out and receives messages,
 * and two Channels whose rounds run only when the test asks for them. Outgoing messages go from
 * Session::offer through its queue and take_next_msgs to whichever channel calls take on its
 * source. Arrivals are pushed into a channel's sink and reach Session::notify_msg once their
 * numbers are in order. A channel's source and sink are null until the filter calls
 * set_chbond_filter, so it has to be added first. Most tests begin with start, which uses up the
 * first inbound number.
 */
#include "protocol/filters/bonding_filter.h"

#include <future>

#include <gmock/gmock.h>

#include "protocol/base/exception.h"
#include "protocol/messages/file/data_chunk.h"
#include "protocol/messages/session/signal.h"
#include "tests/protocol/filters/messages.h"
#include "tests/support/eventually.h"

namespace _kiv::proto::filter {
namespace {

using msg::MessageKind;
using test::eventually;
using test::Message;
using testing::ElementsAre;

constexpr std::uint32_t kWindow = 128;
/// Longer than a test may take: only its event can end such a wait.
constexpr std::chrono::hours kForever{1};

// The acknowledgement travels in the auxiliary sequence field and names the next number the sender
// expects, not the last one it got.
Message numbered(std::uint32_t sequence, std::uint32_t ack = 0) {
    Message message = test::request(sequence);
    message->set_message_sequence_aux(ack);
    return message;
}

/// Sends what the test has queued, and notes the numbers of what it is given.
struct Session final : BondedSession {
    std::size_t take_next_msgs(msg::MessageSlots& slots) override {
        // Fills one slot at most per call, so messages leave one by one and a test can count
        // rounds as messages.
        if (const Message message = outgoing.pop())
            slots[message->get_kind()] = message;
        return slots.count();
    }
    void wait_for_op(std::chrono::microseconds longest) override { wakeup.wait_for(longest); }
    void wake_sender() noexcept override { wakeup.notify(); }
    void notify_msg(msg::KivpMessage& message) override {
        // A test that holds this mutex itself stalls delivery while arrivals go on piling up in
        // the filter.
        const std::lock_guard lock(delivery);
        if (message.is_signal_message())
            aborted = true;
        else
            delivered.push_back(message.get_message_sequence());
    }
    // Compared with the final count, this shows whether anything was still delivered after the end
    // was announced.
    void on_end_of_receiving() override { delivered_at_end = delivered.size(); }
    bool can_close_transport() override { return aborted; }
    bool is_aborted() const override { return aborted; }

    void offer(Message message) {
        // Queued before the wake-up: a sender woken first could find nothing and go back to sleep
        // with the message behind it.
        outgoing.push(message);
        wake_sender();
    }

    KivpFilterMessageQueue outgoing;
    zelt::Wakeup wakeup;
    std::mutex delivery;
    std::vector<std::uint32_t> delivered;
    std::optional<std::size_t> delivered_at_end;
    // Set during delivery and polled by the test without the mutex, hence atomic.
    std::atomic<bool> aborted = false;
};

/// The test plays its stages.
struct Channel final : BondedChannel {
    bool is_secondary() const noexcept override { return secondary; }
    bool can_send_header() const noexcept override { return header; }
    bool can_send_content() const noexcept override { return content; }
    void set_chbond_filter(MessageSource& from, MessageSink& to) override {
        source = &from;
        sink = &to;
    }
    void set_eos_wait() override {}
    // Kept as a list so that a second notice to the same channel would show up.
    void on_transport_failure(Reason reason, FailedChannel) noexcept override { ended_for.push_back(reason); }
    void on_run_failed(Reason) noexcept override {}

    /// The one message of a round, or null.
    Message take() {
        msg::MessageSlots slots;
        source->take_queued_msgs(slots);
        Message taken;
        // If a round filled several slots, only the last one visited would be returned; Session
        // fills one at a time to avoid that.
        slots.for_each([&](Message& message) { taken = message; });
        return taken;
    }
    /// Until a round has nothing but a NOP at most. How many other messages there were.
    std::uint32_t take_all() {
        std::uint32_t count = 0;
        // What ended the loop stays in last, either null or a NOP, and tests read the
        // acknowledgement from there.
        while ((last = take()) && !last->is_nop())
            ++count;
        return count;
    }

    bool secondary = false;
    bool header = true;
    bool content = true;
    MessageSource* source = nullptr;
    MessageSink* sink = nullptr;
    Message last;
    std::vector<Reason> ended_for;
};

class Bonding : public testing::Test {
protected:
    /// With the smallest window.
    void start(std::uint32_t first_sequence = 0) {
        second.secondary = true;
        filter.set_first_sequence(first_sequence);
        filter.add_channel(first);
        filter.add_channel(second);
        // One block of one byte per channel is far too little to raise the window, which stays at
        // kWindow.
        filter.set_block_size(1);
        filter.set_buffer_size(1);
        filter.start();
        // The thread has run once it has dealt with an arrival.
        first.sink->push_msg(numbered(first_sequence, first_sequence));
        // From here on the first number counts as delivered, so the next arrival in order is
        // first_sequence + 1.
        first.sink->wait_until_delivered();
    }
    void offer(std::uint32_t count) {
        while (count-- != 0)
            session.offer(test::request());
    }

    Session session;
    Channel first;
    Channel second;
    // Declared last so that it is destroyed first, while the session and the channels it refers to
    // still exist.
    KivpSessionChannelBondingFilter filter{session};
};

TEST_F(Bonding, TheWindowIsWhatTheChannelsBuffersHold) {
    filter.add_channel(first);
    filter.set_block_size(65'536);
    EXPECT_EQ(filter.get_outbound_capacity(), 2'048U);
    // 4,194,304 / 65,536 is 64 blocks for a channel. One channel stays at 128, and a second lifts
    // the result just past it, to 129 or 2 * 64 + 1.
    filter.set_buffer_size(4'194'304);
    EXPECT_EQ(filter.get_outbound_capacity(), 128U);
    filter.add_channel(second);
    EXPECT_EQ(filter.get_outbound_capacity(), 129U);
}

TEST_F(Bonding, OnlyAnAcknowledgementOfWhatWasSentOpensTheWindow) {
    // Five numbers before the wrap to 0, so every comparison in this test has to work across the
    // overflow.
    constexpr std::uint32_t kFirst = UINT32_MAX - 4;
    start(kFirst);
    // Twice the window, so that messages are still waiting whenever it opens.
    offer(2 * kWindow);
    const Message opening = second.take();
    EXPECT_EQ(opening->get_message_sequence(), kFirst);
    EXPECT_EQ(opening->get_message_sequence_aux(), kFirst + 1);
    // The window is shared: the one message taken by the second channel leaves 127 of the 128 for
    // the first.
    EXPECT_EQ(first.take_all(), kWindow - 1);

    // Out of order, so that nothing is delivered and no NOP has news to tell.
    first.sink->push_msg(numbered(kFirst + 2, kFirst + kWindow + 1));
    // With 128 messages sent, the highest honest acknowledgement is kFirst + 128. The push before
    // this claims one more, and this one lies before the first number, so neither may open
    // anything.
    first.sink->push_msg(numbered(kFirst + 3, kFirst - 1));
    EXPECT_FALSE(first.take());
    first.sink->push_msg(numbered(kFirst + 4, kFirst + 10));
    // An older acknowledgement arriving late must not take back what the newer one granted, so ten
    // messages follow and not three.
    first.sink->push_msg(numbered(kFirst + 5, kFirst + 3));
    EXPECT_EQ(first.take_all(), 10U);
}

TEST_F(Bonding, AFullWindowStillAcknowledges) {
    start();
    offer(kWindow + 1);
    ASSERT_EQ(first.take_all(), kWindow);

    // At once for many messages, and in its time for a single one.
    std::uint32_t received = 1;
    // Requests 0 to 127 have filled the window, so the first NOP gets 128. Inbound counting begins
    // at 1 because start delivered 0.
    std::uint32_t next = kWindow;
    for (const std::uint32_t count : {100U, 1U}) {
        // The first pass delivers 1 to 100 and expects a NOP that acknowledges 101; the second
        // delivers 101 and expects 102.
        for (const std::uint32_t end = received + count; received != end; ++received)
            second.sink->push_msg(numbered(received));
        second.sink->wait_until_delivered();
        // No request may slip out while the window is full, hence the zero, and a non-null last
        // means that a NOP came.
        ASSERT_TRUE(eventually([&] { return first.take_all() == 0 && first.last; }));
        EXPECT_EQ(first.last->get_message_sequence(), next++);
        EXPECT_EQ(first.last->get_message_sequence_aux(), received);
    }

    // By now next is 130, which acknowledges the 128 requests and both NOPs, so the held request
    // leaves under 130.
    second.sink->push_msg(numbered(received, next));
    const Message held = first.take();
    EXPECT_TRUE(held->is_request());
    EXPECT_EQ(held->get_message_sequence(), next);
}

TEST_F(Bonding, RefusesAnOldADuplicateAndAMissingNumber) {
    start();
    // Accepted and kept waiting, since 1 is missing; pushing 2 again is therefore a duplicate of a
    // message not yet delivered.
    first.sink->push_msg(numbered(2));
    EXPECT_THROW(second.sink->push_msg(numbered(0)), KivpException);
    EXPECT_THROW(second.sink->push_msg(numbered(2)), KivpException);
    EXPECT_THROW(second.sink->push_msg(msg::KivpRequestMessage::create(msg::MessageLevel::kSession)), KivpException);
}

TEST_F(Bonding, DeliversAllThatIsInOrderBeforeItEnds) {
    start(UINT32_MAX - 1);
    {
        // Holding the mutex keeps the filter from finishing its deliveries before both channels
        // have ended.
        const std::lock_guard held_up(session.delivery);
        // Even numbers go to the first channel and odd ones to the second. 5 waits for 3 and 4,
        // which never come, so it must be missing from the result.
        for (const std::uint32_t number : {1U, 5U, 0U, UINT32_MAX, 2U})
            (number % 2 == 0 ? first : second).sink->push_msg(numbered(number));
        // The two channels end in different ways, one by the end of its input and the other by
        // being joined.
        first.sink->end_input();
        filter.on_channel_joined(second);
    }
    filter.join();
    EXPECT_THAT(session.delivered, ElementsAre(UINT32_MAX - 1, UINT32_MAX, 0, 1, 2));
    EXPECT_EQ(session.delivered_at_end, 5U);
}

TEST_F(Bonding, WakesTheChannelThatCarriesAMessagesKind) {
    first.content = second.header = false;
    start();
    // Both kinds together make 64 messages, half the window, so nothing here depends on an
    // acknowledgement.
    constexpr std::uint32_t kEach = kWindow / 4;
    const auto collect = [](Channel& channel) {
        std::vector<MessageKind> kinds;
        while (kinds.size() < kEach) {
            if (const Message message = channel.take(); !message)
                channel.source->wait_for_queued_msg(kForever);
            else if (!message->is_nop())
                kinds.push_back(message->get_kind());
        }
        return kinds;
    };
    auto headers = std::async(std::launch::async, collect, std::ref(first));
    auto contents = std::async(std::launch::async, collect, std::ref(second));
    for (std::uint32_t i = 0; i < kEach; ++i) {
        session.offer(msg::KivpSingleDataChunkMessage::create(i));
        session.offer(test::request());
    }
    EXPECT_THAT(headers.get(), testing::Each(MessageKind::kRequest));
    EXPECT_THAT(contents.get(), testing::Each(MessageKind::kDataChunk));
}

TEST_F(Bonding, AnAbortPassesAGapAndItsAnswerAFullWindow) {
    start();
    offer(kWindow + 1);
    ASSERT_EQ(first.take_all(), kWindow);
    // Leaves a gap at 1 that is never filled; the signal pushed next has to get past it.
    first.sink->push_msg(numbered(2));
    first.sink->push_msg(msg::KivpSignalMessage::create(reason::kIdleTimeout, msg::MessageLevel::kSession));
    ASSERT_TRUE(eventually([&] { return session.is_aborted(); }));

    EXPECT_TRUE(second.source->is_source_finished());
    session.offer(msg::KivpNopMessage::create(msg::MessageLevel::kSession));
    EXPECT_FALSE(second.take());
    // The first channel may not finish while the answer to the abort is unsent, although the
    // second is already done.
    EXPECT_FALSE(first.source->is_source_finished());
    EXPECT_TRUE(first.take()->is_nop());
    EXPECT_TRUE(first.source->is_source_finished());
}

TEST_F(Bonding, TheFirstFailureEndsEveryChannel) {
    start();
    filter.on_channel_failure(reason::kTransportFailed);
    // Must change nothing: each channel is told once, with the first reason.
    filter.on_channel_failure(reason::kInternalError);
    filter.join();
    for (const Channel* channel : {&first, &second}) {
        EXPECT_THAT(channel->ended_for, ElementsAre(reason::kTransportFailed));
        EXPECT_TRUE(channel->source->is_source_finished());
    }
}

}  // namespace
}  // namespace _kiv::proto::filter

#include <gmock/gmock.h>

#include "protocol/session/evt/event_handler.h"
#include "tests/protocol/session/channel/fake_host.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/transport/connection.h"

namespace _kiv::proto {
namespace {

using namespace std::chrono_literals;
using evt::Direction;
using evt::KivpPauseEvent;
using msg::KivpNopMessage;
using testing::ElementsAre;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalStateException;
using enum PauseSide;

class Pause : public testing::Test {
protected:
    Pause() {
        host.channel = KivpSessionPrimaryChannel::create(
            transport::KivtTxCtrlEndPoint::create_tcp(connection.near.release()), host, false);
        handler.set_end_point(host.channel->get_end_point());
    }

    bool monitoring() const { return host.channel->get_end_point()->get_timeout_monitor_sending(); }
    std::vector<std::uint8_t> pending_flags() {
        std::vector<std::uint8_t> flags;
        while (const auto nop = handler.take_next_nop())
            flags.push_back(nop->get_flags());
        return flags;
    }

    test::Connection connection;
    test::FakeHost host;
    KivpSessionPauseHandler& handler = host.get_pause_handler();
};

TEST_F(Pause, LastsUntilBothSidesHaveEndedAllOfTheirs) {
    handler.unpause(kRemote);
    handler.pause(kRemote);
    handler.pause(kRemote);
    handler.pause(kLocal);
    EXPECT_THROW(handler.pause(kLocal), ZeltIllegalStateException);
    handler.unpause(kLocal);
    EXPECT_THROW(handler.unpause(kLocal), ZeltIllegalStateException);
    handler.unpause(kRemote);
    EXPECT_FALSE(monitoring());

    handler.unpause(kRemote);
    EXPECT_TRUE(monitoring());
    EXPECT_THAT(pending_flags(), ElementsAre(KivpNopMessage::kPause, KivpNopMessage::kResume));
}

TEST_F(Pause, QuickChangesLeaveThePeerWithTheRightCount) {
    handler.pause(kLocal);
    handler.unpause(kLocal);
    handler.pause(kLocal);
    EXPECT_THAT(pending_flags(), ElementsAre(KivpNopMessage::kPause));

    handler.unpause(kLocal);
    handler.pause(kLocal);
    handler.unpause(kLocal);
    EXPECT_THAT(pending_flags(), ElementsAre(KivpNopMessage::kResume));
}

TEST_F(Pause, KeepsAnIdleTransportAliveOnlyWhilePaused) {
    auto now = KeepAliveTimer::Clock::now();
    const auto seconds_until_keep_alive = [&](std::chrono::seconds timeout, std::chrono::seconds step) {
        for (int i = 0; i < 20; ++i, now += step) {
            handler.check_transport_idling(timeout, now);
            if (handler.take_next_nop())
                return i;
        }
        return -1;
    };
    EXPECT_EQ(seconds_until_keep_alive(32s, 1s), -1);

    handler.pause(kRemote);
    EXPECT_EQ(seconds_until_keep_alive(32s, 1s), 2);
    EXPECT_EQ(seconds_until_keep_alive(16s, 1s), 1);
    EXPECT_EQ(seconds_until_keep_alive(15s, 1s), 3);
    EXPECT_EQ(seconds_until_keep_alive(0s, 1s), 3);
    // Checks this far apart mean that the sender was busy in between.
    EXPECT_EQ(seconds_until_keep_alive(32s, 3s), -1);
}

TEST_F(Pause, TheEventThreadPerformsWhatIsMeantForItAndHandsEverythingBack) {
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    host.offer(std::make_unique<KivpPauseEvent>(Direction::kToOperation, false));
    host.offer(std::make_unique<evt::KivpKeyExchangeEvent>(Direction::kToSession, test::kKeyMaterial));
    host.offer(std::make_unique<evt::KivpTxUnitSizeSetupEvent>(100, 900, evt::UnitSizeType::kHeader));
    host.offer(std::make_unique<evt::KivpTxUnitSizeEvent>(Direction::kToSession, 100, evt::UnitSizeType::kHeader));
    host.offer(std::make_unique<KivpPauseEvent>(Direction::kToSession, true));
    KivpSessionEventHandler events(host);
    events.start();
    ASSERT_TRUE(test::eventually([&] { return host.record().events_returned == 5; }));
    EXPECT_TRUE(handler.is_paused_locally());
    EXPECT_THAT(log.text(), HasSubstr("Unexpected direction of the given event being performed (id=4, dir=2)."));
    EXPECT_THAT(log.text(), HasSubstr("Unknown event was received (id=3, dir=1)."));
    EXPECT_THAT(log.text(), HasSubstr("perform_usize_evt done (size=100, type=1, notified_to_optimizer)."));

    // A second pause ends the thread, and not the session.
    host.offer(std::make_unique<KivpPauseEvent>(Direction::kToSession, true));
    events.join();
    EXPECT_THAT(log.text(), HasSubstr("An exception occurred in performing an event. "));
    EXPECT_FALSE(host.is_aborted());
}

}  // namespace
}  // namespace _kiv::proto

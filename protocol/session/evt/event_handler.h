#pragma once

#include <memory>

#include "protocol/filters/session_thread.h"
#include "protocol/session/evt/event.h"
#include "runtime/core/wakeup.h"

namespace _kiv::proto {

class ChannelHost;

/// The thread that performs the events of a session's operations, and tells them the unit sizes that suit the primary
/// channel. The session owns it. It ends when the transport may close, at a stop, or at its first exception, which the
/// session survives.
class KivpSessionEventHandler final : public filter::SessionThread {
public:
    static std::unique_ptr<KivpSessionEventHandler> create(ChannelHost& host) {
        return std::make_unique<KivpSessionEventHandler>(host);
    }

    explicit KivpSessionEventHandler(ChannelHost& host);
    ~KivpSessionEventHandler() override { teardown(); }

    void run() override;
    /// For whoever has offered an event, which otherwise waits for the next throughput sample.
    void wake() noexcept override { wakeup_.notify(); }
    /// Does not wait out the cycle of a session that has ended.
    void join();

private:
    /// False when no event was on offer.
    bool perform_next_evt();
    void perform_evt(const evt::KivpEvent& event);
    void perform_usize_evt(const evt::KivpTxUnitSizeEvent& event);
    void perform_usize_setup_evt(const evt::KivpTxUnitSizeSetupEvent& event);
    void perform_pause_evt(const evt::KivpPauseEvent& event);
    void measure_performance();
    void notify_usize_evt(evt::KivpTxUnitSizeEvent& last, const char* step);

    ChannelHost& host_;
    zelt::Wakeup wakeup_;
    transport::KivtThroughputBasedOptimizer optimizer_;
    // What the operations were told last.
    evt::KivpTxUnitSizeEvent header_size_{evt::Direction::kToOperation, 0, evt::UnitSizeType::kHeader};
    evt::KivpTxUnitSizeEvent content_size_{evt::Direction::kToOperation, 0, evt::UnitSizeType::kContent};
};

}  // namespace _kiv::proto

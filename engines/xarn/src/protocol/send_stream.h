#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>

#include "engines/xarn/src/auto_rate_control.h"
#include "engines/xarn/src/data_buf.h"
#include "engines/xarn/src/protocol/packet.h"

namespace xarn {

/// The outgoing half of a connection: keeps bytes until they are acknowledged, finds losses by time (after RFC 8985)
/// and decides what to send when.
class SendStream {
public:
    struct Transmission {
        std::uint64_t offset;
        std::uint32_t size;  ///< 0 for the end of the stream.
        unsigned attempt;    ///< 1 the first time.
    };

    explicit SendStream(Path& path);

    void set_mode(CongestionMode mode);
    void set_pacing(bool on) noexcept { pacing_ = on; }

    void write(zelt::ByteView bytes);
    /// Ends the stream after what was written.
    void finish() noexcept { finished_ = true; }
    bool is_finished() const noexcept { return finished_; }
    /// Whether everything is acknowledged, including the end if there is one.
    bool is_delivered() const noexcept { return acknowledged_ == written_ + (finished_ ? 1 : 0); }
    /// The offset below which the bytes are no longer kept.
    std::uint64_t released() const noexcept { return std::min(acknowledged_, written_); }
    /// Whether only an acknowledgement that offers room can get the stream going again.
    bool waits_for_window() const noexcept { return segments_.empty() && next_ < written_ && next_ >= window_end_; }

    /// False, with nothing changed, when it acknowledges what was never sent.
    bool on_ack(std::uint64_t arrived, const Feedback& feedback, Time now);
    void run_timers(Time now);
    /// What to send now, if anything; it counts as sent.
    std::optional<Transmission> next_transmission(Time now);
    void copy(std::uint64_t offset, zelt::MutableByteView payload) const noexcept { buffer_.read(offset, payload); }
    Time deadline() const;

    void report(Statistics& statistics) const;

private:
    /// The state of delivery when a segment left, from which its acknowledgement computes a rate.
    struct DeliveryMark {
        std::uint64_t delivered = 0;
        Time delivered_at;
        Time sent_at;  ///< Of the segment that was delivered then.
    };

    /// Sent and not yet acknowledged; its key is its offset. It is either in flight or in `lost_`.
    struct Segment {
        std::uint32_t size = 0;
        unsigned attempts = 0;
        std::uint64_t serial = 0;  ///< Of its last transmission; 0 while it is lost.
        Time sent_at{};
        DeliveryMark mark{};
        bool starved = false;
    };
    using Segments = std::map<std::uint64_t, Segment>;

    struct Departure {
        std::uint64_t serial;
        std::uint64_t offset;
    };

    void acknowledge(Range range, Time now, std::optional<Segment>& newest);
    void learn_from(const Segment& newest, Delivery delivery);
    void detect_losses(Time now);
    void mark_lost(Segments::iterator segment);
    void on_timeout(Time now);
    Time timeout_at() const noexcept;

    bool has_sendable() const noexcept;
    bool has_room() const { return in_flight_ < control_->window(); }
    Segments::iterator take_lost(std::uint64_t offset);
    Segments::iterator take_new();
    Transmission transmit(Segments::iterator segment, Time now);

    Path& path_;
    CongestionMode mode_ = CongestionMode::kFair;
    std::unique_ptr<RateControl> control_;
    Pacer pacer_;
    bool pacing_ = true;

    DataBuf buffer_;
    std::uint64_t acknowledged_ = 0;
    std::uint64_t next_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t window_end_ = 0;
    bool finished_ = false;

    Segments segments_;
    std::set<std::uint64_t> lost_;
    std::deque<Departure> departures_;  ///< In the order of sending; entries go stale.
    std::uint64_t in_flight_ = 0;
    std::uint64_t last_serial_ = 0;
    std::uint64_t newest_delivered_serial_ = 0;
    std::uint64_t recovery_serial_ = 0;  ///< Losses up to here belong to congestion that was answered.
    int reorder_steps_ = 1;
    Time loss_at_ = kNever;
    Time last_activity_;
    unsigned timeouts_in_a_row_ = 0;
    bool tail_probe_due_ = false;

    DeliveryMark mark_;
    std::uint64_t starved_until_ = 0;  ///< A count of delivered bytes.
    Statistics counters_;
};

}  // namespace xarn

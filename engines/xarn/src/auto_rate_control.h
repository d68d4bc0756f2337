#pragma once

#include <cstdint>
#include <memory>

#include "engines/xarn/src/protocol/round_trip.h"
#include "engines/xarn/src/xarn_api.h"

namespace xarn {

/// What the sender has learnt about its path.
struct Path {
    RoundTrip round_trip;
    std::uint32_t segment_size = 0;
};

/// What one acknowledgement tells.
struct Delivery {
    Time now;
    Time sent_at;  ///< Of the newest segment that it covers.
    std::uint64_t bytes = 0;
    std::uint64_t in_flight = 0;  ///< Before it came.
    double rate = 0;              ///< Bytes per second, over that segment's round trip; 0 when unknown.
    bool starved = false;         ///< The sender had too little to send for the rate to say much about the path.
};

/// Decides how much may be in flight and how fast it leaves.
class RateControl {
public:
    static std::unique_ptr<RateControl> create(CongestionMode mode, const Path& path);
    virtual ~RateControl() = default;

    virtual void on_delivery(const Delivery& delivery) = 0;
    /// Called once for all the losses of a round trip.
    virtual void on_loss(Time now) = 0;
    /// Nothing has been acknowledged for several time-outs.
    virtual void on_blackout() = 0;

    virtual std::uint64_t window() const = 0;
    /// Bytes per second.
    virtual double pacing_rate() const = 0;
};

/// Spreads segments out in time, but lets short bursts through: a thread cannot wake for every one.
class Pacer {
public:
    Time next_send() const noexcept { return next_send_; }
    void on_sent(std::uint32_t size, double rate, Time now) noexcept;

private:
    Time next_send_;
};

}  // namespace xarn

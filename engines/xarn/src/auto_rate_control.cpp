#include "engines/xarn/src/auto_rate_control.h"

#include <array>
#include <limits>

namespace xarn {

using std::chrono::milliseconds;

namespace {

using Seconds = std::chrono::duration<double>;

/// Initial windows are counted in Ethernet segments, since the real size is not known yet.
constexpr double kNominalSegment = 1'456;
constexpr Duration kLongestBurst = milliseconds(1);

double seconds(Duration duration) noexcept {
    return Seconds(duration).count();
}

struct WindowLaw {
    double initial_segments;
    double start_growth;  ///< Bytes gained in slow start for each byte acknowledged.
    bool yields;          ///< Gives way as soon as a queue builds up.
};

constexpr WindowLaw kModest{.initial_segments = 4, .start_growth = 1, .yields = true};
constexpr WindowLaw kFair{.initial_segments = 10, .start_growth = 1, .yields = false};
constexpr WindowLaw kFairFastStart{.initial_segments = 64, .start_growth = 2, .yields = false};

/// Slow start, then a segment more each round trip and half the window for a loss (RFC 5681). A law that yields also
/// steers by the queueing delay, in the manner of RFC 6817.
class WindowControl final : public RateControl {
public:
    WindowControl(const WindowLaw& law, const Path& path)
        : law_(law), path_(path), window_(law.initial_segments * kNominalSegment) {}

    void on_delivery(const Delivery& delivery) override {
        if (delivery.sent_at <= reduced_at_)
            return;
        window_ = std::max(window_, smallest());
        const auto bytes = static_cast<double>(delivery.bytes);
        const double pressure = law_.yields ? queueing_delay() / kTargetDelay : 0;
        if (pressure > 0.5)
            threshold_ = std::min(threshold_, window_);

        if (pressure > 1)
            threshold_ = window_ -= bytes * std::min(pressure - 1, 0.5);
        else if (2 * static_cast<double>(delivery.in_flight) < window_)
            return;  // A window that is not used has not been tested.
        else if (window_ < threshold_)
            window_ += bytes * law_.start_growth;
        else
            grow(bytes / window_, 1 - pressure);
    }

    void on_loss(Time now) override {
        threshold_ = window_ = std::max(window_ / 2, smallest());
        reduced_at_ = now;
        unharmed_seconds_ = 0;
    }

    void on_blackout() override {
        threshold_ = std::max(window_ / 2, smallest());
        window_ = smallest();
        unharmed_seconds_ = 0;
    }

    std::uint64_t window() const override { return static_cast<std::uint64_t>(std::max(window_, smallest())); }

    double pacing_rate() const override {
        const double gain = window_ < threshold_ ? 1 + law_.start_growth : kPacingGain;
        return gain * static_cast<double>(window()) / seconds(path_.round_trip.smoothed());
    }

private:
    static constexpr Seconds kTargetDelay = milliseconds(10);
    static constexpr double kPacingGain = 1.25;
    static constexpr double kGrowthPerSecond = 10;

    /// A segment a round trip would take minutes to fill a long, fast path or to even out the shares on it, so the step
    /// lengthens once a second has passed without loss, as in H-TCP.
    void grow(double round_trips, double zeal) noexcept {
        if (!law_.yields)
            unharmed_seconds_ += round_trips * seconds(path_.round_trip.smoothed());
        const double segments = 1 + kGrowthPerSecond * std::max(unharmed_seconds_ - 1, 0.0);
        window_ += std::min(zeal * segments * path_.segment_size, window_) * round_trips;
    }

    double smallest() const noexcept { return 2.0 * path_.segment_size; }
    Seconds queueing_delay() const noexcept {
        const RoundTrip& round_trip = path_.round_trip;
        return std::min(round_trip.latest(), round_trip.smoothed()) - round_trip.minimum();
    }

    const WindowLaw& law_;
    const Path& path_;
    double window_;
    double threshold_ = std::numeric_limits<double>::infinity();
    Time reduced_at_ = Time::min();
    double unharmed_seconds_ = 0;
};

/// Sends at the rate that the path has lately been seen to deliver, and takes no loss for a sign of congestion.
class BandwidthControl final : public RateControl {
public:
    explicit BandwidthControl(const Path& path) : path_(path) {}

    void on_delivery(const Delivery& delivery) override {
        if (delivery.sent_at >= round_start_)
            begin_round(delivery);
        double& best = rates_[round_ % rates_.size()];
        best = std::max(best, delivery.rate);
    }

    void on_loss(Time /*now*/) override {}

    void on_blackout() override {
        rates_ = {};
        start_rate_ = 0;
        flat_rounds_ = 0;
    }

    std::uint64_t window() const override {
        const double pipe = bandwidth() * seconds(path_.round_trip.minimum() + kLongestBurst);
        const double allowed = starting() ? std::max(kStartGain * pipe, kInitialWindow) : 2 * pipe;
        return static_cast<std::uint64_t>(std::max(allowed, 4.0 * path_.segment_size));
    }

    double pacing_rate() const override {
        const double round_trip = seconds(path_.round_trip.smoothed());
        if (starting())
            return kStartGain * std::max(bandwidth(), kInitialWindow / round_trip);
        return std::max(kGainCycle[round_ % kGainCycle.size()] * bandwidth(), 2 * path_.segment_size / round_trip);
    }

private:
    static constexpr double kInitialWindow = 64 * kNominalSegment;
    static constexpr double kStartGain = 2.9;
    static constexpr double kStartGrowth = 1.25;
    static constexpr int kFlatRoundsToSettle = 3;
    /// One round looks for more bandwidth, and the next drains the queue that this has built.
    static constexpr std::array kGainCycle{1.25, 0.75, 1.0, 1.0, 1.0, 1.0};

    bool starting() const noexcept { return flat_rounds_ < kFlatRoundsToSettle; }
    double bandwidth() const noexcept { return std::ranges::max(rates_); }

    void begin_round(const Delivery& delivery) noexcept {
        round_start_ = delivery.now;
        // A pause of the application must not wear the estimate away.
        if (delivery.starved || delivery.rate == 0)
            return;
        if (starting() && bandwidth() >= kStartGrowth * start_rate_) {
            start_rate_ = bandwidth();
            flat_rounds_ = 0;
        } else if (starting()) {
            ++flat_rounds_;
        }
        rates_[++round_ % rates_.size()] = 0;
    }

    const Path& path_;
    std::array<double, 10> rates_{};  ///< The best of each recent round trip.
    std::size_t round_ = 0;
    Time round_start_;
    double start_rate_ = 0;
    int flat_rounds_ = 0;
};

}  // namespace

std::unique_ptr<RateControl> RateControl::create(CongestionMode mode, const Path& path) {
    switch (mode) {
    case CongestionMode::kModest: return std::make_unique<WindowControl>(kModest, path);
    case CongestionMode::kFairFastStart: return std::make_unique<WindowControl>(kFairFastStart, path);
    case CongestionMode::kAggressive: return std::make_unique<BandwidthControl>(path);
    case CongestionMode::kFair: break;
    }
    return std::make_unique<WindowControl>(kFair, path);
}

void Pacer::on_sent(std::uint32_t size, double rate, Time now) noexcept {
    next_send_ = std::max(next_send_, now - kLongestBurst) + std::chrono::ceil<Duration>(Seconds(size / rate));
}

}  // namespace xarn

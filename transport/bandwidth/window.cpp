#include "transport/bandwidth/window.h"

#include <algorithm>
#include <utility>

namespace _kiv::transport {

using std::chrono::microseconds;
using std::chrono::seconds;

namespace {

constexpr std::int64_t kWindowsPerSecond = seconds(1) / BandwidthWindow::kLength;
constexpr std::int64_t kBitsPerByte = 8;

}  // namespace

void BandwidthWindow::set_limit(std::int64_t bits_per_second) noexcept {
    limit_ = bits_per_second > kHighestLimit ? kUnlimitedBandwidth : bits_per_second;
    recompute_allowance();
}

void BandwidthWindow::recompute_allowance() noexcept {
    // The slowest limits would round down to nothing, and the transfer would never end.
    allowance_ = limit_ > 0 ? std::max<std::int64_t>(limit_ / kWindowsPerSecond / kBitsPerByte, 1) : 0;
}

std::int32_t BandwidthWindow::available(std::int32_t wanted) const noexcept {
    if (!is_limited())
        return wanted;
    return allowance_ > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(wanted, allowance_)) : 0;
}

void BandwidthWindow::consume(std::int32_t bytes) noexcept {
    consumed_ += bytes;
    if (is_limited())
        allowance_ -= bytes;
}

void BandwidthWindow::start(Clock::time_point now) noexcept {
    const microseconds time = time_between({}, now);
    start_seconds_ = static_cast<std::int32_t>(time / seconds(1));
    start_microseconds_ = static_cast<std::int32_t>((time % seconds(1)).count());
}

std::optional<std::int64_t> BandwidthWindow::refill(Clock::time_point now) noexcept {
    if (now < Clock::time_point(seconds(start_seconds_) + microseconds(start_microseconds_) + kLength))
        return std::nullopt;
    recompute_allowance();
    start(now);
    return std::exchange(consumed_, 0);
}

void check_bandwidth_request(zelt::_rt::Origin origin, std::int32_t wanted) {
    if (wanted < 0)
        throw zelt::_rt::ZeltIllegalArgumentException(origin, "Invalid acquiring request to consume transport.");
}

}  // namespace _kiv::transport

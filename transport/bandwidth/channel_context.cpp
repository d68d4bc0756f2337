#include "transport/bandwidth/channel_context.h"

#include <cinttypes>

#include "runtime/core/std/log.h"
#include "transport/bandwidth/bandwidth_manager.h"

namespace _kiv::transport {

namespace {

constexpr char kSource[] = "_kiv::transport::KivtBandwidthManagedChannelContext";

}  // namespace

void KivtBandwidthManagedChannelContext::attach_total_manager() {
    const std::lock_guard lock(mutex_);
    total_manager_ = &KivtBandwidthManager::get_instance(inbound_);
}

void KivtBandwidthManagedChannelContext::detach_total_manager() {
    const std::lock_guard lock(mutex_);
    total_manager_ = nullptr;
}

void KivtBandwidthManagedChannelContext::set_bwmgt(std::int64_t bits_per_second, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    window_.set_limit(bits_per_second);
    window_.start(now);
    if (window_.limit() != bits_per_second)
        zelt_log_debug(kSource, "set_bwmgt %s to unlimited [given_over_5gbps] (given : %" PRId64 " bps).",
                       direction_word(inbound_), bits_per_second);
    zelt_log_debug(kSource, "set_bwmgt %s set %" PRId64, direction_word(inbound_), window_.limit());
}

std::int64_t KivtBandwidthManagedChannelContext::get_limit() const {
    const std::lock_guard lock(mutex_);
    return window_.limit();
}

std::int32_t KivtBandwidthManagedChannelContext::acquire(std::int32_t wanted, Clock::time_point now) {
    check_bandwidth_request(kSource, wanted);
    const std::lock_guard lock(mutex_);
    std::int32_t granted = window_.available(wanted);
    if (granted > 0 && total_manager_)
        granted = total_manager_->acquire(granted, now);
    window_.consume(granted);
    if (const auto bytes = window_.refill(now))
        history_.push(*bytes, now);
    return granted;
}

}  // namespace _kiv::transport

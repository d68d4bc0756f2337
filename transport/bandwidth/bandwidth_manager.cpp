#include "transport/bandwidth/bandwidth_manager.h"

#include <cinttypes>

#include "runtime/core/std/log.h"

namespace _kiv::transport {

using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltIllegalStateException;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtBandwidthManager";

}  // namespace

KivtBandwidthManager::KivtBandwidthManager(bool inbound, const char* base_name)
    : inbound_(inbound),
      kind_{.source = kSource,
            .base_name = base_name,
            .replaced = "A previous shared memory for bandwidth manager was found and it was unlinked.",
            .unlinked = "teardown_shared (%u, unlinked).",
            .left = "teardown_shared (%u).",
            .left_by_primary = "teardown_shared notice [might_be_left] (%s).",
            .failed = "Closing or unlinking share bandwidth manager statistics was failed. %s"} {}

KivtBandwidthManager& KivtBandwidthManager::get_instance(bool inbound) {
    static KivtBandwidthManager inbound_manager(true, "/kiv_bw_man_inbound");
    static KivtBandwidthManager outbound_manager(false, "/kiv_bw_man_outbound");
    return inbound ? inbound_manager : outbound_manager;
}

void KivtBandwidthManager::setup(bool inbound, _rt::ProcessRole role) {
    KivtBandwidthManager& manager = get_instance(inbound);
    manager.record_.setup(role);
    manager.disabled_ = false;
}

void KivtBandwidthManager::teardown_shared(bool inbound) {
    KivtBandwidthManager& manager = get_instance(inbound);
    manager.disabled_ = true;
    manager.record_.teardown();
}

void KivtBandwidthManager::print_state(bool inbound) noexcept {
    try {
        const auto locked = get_instance(inbound).record_.lock();
        const Record record = locked ? *locked : Record{};
        zelt_log_debug(kSource, "print_state [ref=%u, %" PRId64 "/%" PRId64 ", inbound=%d]", record.ref,
                       record.window.consumed(), record.window.limit(), inbound);
    } catch (...) {
        report_current_exception(kSource);
    }
}

std::int32_t KivtBandwidthManager::acquire(std::int32_t wanted, Clock::time_point now) {
    check_bandwidth_request(kSource, wanted);
    const auto record = lock_state();
    if (!record)
        return 0;
    const std::int32_t granted = record->window.available(wanted);
    record->window.consume(granted);
    record->window.refill(now);
    return granted;
}

void KivtBandwidthManager::set_total_bwmgt(std::int64_t bits_per_second) {
    const auto record = lock_state();
    if (!record)
        return;
    record->window.set_limit(bits_per_second);
    if (record->window.limit() != bits_per_second)
        zelt_log_debug(kSource, "set_total_bwmgt %s to unlimited [given_over_5gbps] (given : %" PRId64 " bps).",
                       direction_word(inbound_), bits_per_second);
}

std::int64_t KivtBandwidthManager::get_total_limit() const {
    const auto record = lock_state();
    return record ? record->window.limit() : 0;
}

_rt::SharedRecord<KivtBandwidthManager::Record>::Locked KivtBandwidthManager::lock_state() const {
    auto record = record_.lock();
    if (!record && !disabled_)
        throw ZeltIllegalStateException(kSource);
    return record;
}

}  // namespace _kiv::transport

#include "product/services/system_statistics.h"

#include <cinttypes>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::_rt {
namespace {

constexpr char kSource[] = "_kiv::_rt::KivSystemStatistics";

SharedRecordKind tx_kind = {
    .source = kSource,
    .base_name = "/kiv_sys_stat_tx",
    .created = "setup_shared_tx done (%u, initial).",
    .joined = "setup_shared_tx done (%u).",
    .replaced = "A previous shared memory for transport sending statistics was found and it was unlinked.",
    .unlinked = "teardown_shared_tx done (%u, unlinked).",
    .left = "teardown_shared_tx done (%u).",
    .left_by_primary = "teardown_shared_tx notice [might_be_left_over] (%s).",
    .failed = "Closing or unlinking share transport sending statistics was failed. %s",
};

SharedRecordKind rx_kind = {
    .source = kSource,
    .base_name = "/kiv_sys_stat_rx",
    .created = "setup_shared_rx (%u, initial).",
    .joined = "setup_shared_rx done (%u).",
    .replaced = "A previous shared memory for transport receiving statistics was found and it was unlinked.",
    .unlinked = "teardown_shared_rx done (%u, unlinked).",
    .left = "teardown_shared_rx done (%u).",
    .left_by_primary = "teardown_shared_rx done [might_be_left_over] (%s).",
    .failed = "Closing or unlinking share transport receiving statistics was failed. %s",
};

void print_totals(const char* title, const KivSystemStatistics::Totals& totals) {
    zelt_log_debug(kSource, "%s[ref=%u, %" PRIu64 ", %" PRIu64 "]", title, totals.ref, totals.granted,
                   totals.completed);
}

}  // namespace

KivSystemStatistics::KivSystemStatistics() : tx_(tx_kind), rx_(rx_kind) {}

void KivSystemStatistics::setup(ProcessRole role) {
    tx_.setup(role);
    rx_.setup(role);
}

void KivSystemStatistics::teardown() {
    tx_.teardown();
    rx_.teardown();
}

void KivSystemStatistics::add_completed(Direction direction, std::uint64_t bytes) {
    if (const auto totals = lock(direction))
        totals->completed += bytes;
}

void KivSystemStatistics::add_granted(Direction direction, std::uint64_t bytes) {
    if (const auto totals = lock(direction))
        totals->granted += bytes;
}

KivSystemStatistics::Totals KivSystemStatistics::get_totals(Direction direction) const {
    const auto totals = lock(direction);
    return totals ? *totals : Totals{};
}

KivSystemStatistics::Snapshot KivSystemStatistics::snapshot() const {
    const auto counters_of = [](const SharedRecord<Totals>::Locked& totals) {
        return totals ? Totals{0, totals->completed, totals->granted} : Totals{};
    };
    const auto tx = tx_.lock();
    const auto rx = rx_.lock();
    return {since_, counters_of(tx), counters_of(rx)};
}

void KivSystemStatistics::print() const noexcept {
    try {
        print_totals("SystemStatTx", get_totals(Direction::kTx));
        print_totals("SystemStatRx", get_totals(Direction::kRx));
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

SharedRecord<KivSystemStatistics::Totals>::Locked KivSystemStatistics::lock(Direction direction) const {
    return (direction == Direction::kTx ? tx_ : rx_).lock();
}

}  // namespace _kiv::_rt

#include "transport/statistics/counters.h"

#include <sys/time.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "product/services/system.h"
#include "runtime/core/strings.h"

namespace _kiv::transport {

using _kiv::_rt::KivSystem;
using zelt::_rt::format_text;

namespace {

double per_call(auto total, std::uint64_t calls) noexcept {
    return static_cast<double>(total) / static_cast<double>(calls);
}

std::string describe(const ActivityMeter::Totals& totals) {
    return format_text("%" PRIu64 " bytes/%" PRId64 " usec(%f bps)", totals.bytes, totals.time.count(),
                       as_printed(totals.throughput()));
}

}  // namespace

ActivityMeter& ActivityMeter::operator=(const ActivityMeter& other) {
    const Totals copied = other.totals();
    const std::lock_guard lock(mutex_);
    totals_ = copied;
    return *this;
}

void ActivityMeter::end(std::uint32_t bytes) {
    const std::chrono::microseconds time = time_since(begin_);
    const std::lock_guard lock(mutex_);
    totals_.bytes += bytes;
    totals_.time += time;
    ++totals_.count;
}

ActivityMeter::Totals ActivityMeter::totals() const {
    const std::lock_guard lock(mutex_);
    return totals_;
}

void TransportCounters::end_tx_acquire(std::uint32_t granted) {
    tx_acquire_.end(granted);
    KivSystem::add_stat_tx(granted);
}

void TransportCounters::end_tx(std::uint32_t sent) {
    tx_.end(sent);
    KivSystem::add_stat_tx_second(sent);
}

void TransportCounters::end_rx_acquire(std::uint32_t granted) {
    rx_acquire_.end(granted);
    KivSystem::add_stat_rx(granted);
}

void TransportCounters::end_rx(std::uint32_t received) {
    rx_.end(received);
    KivSystem::add_stat_rx_second(received);
}

void TransportCounters::compute_deltas(const TransportCounters& previous) {
    tx_acquire_delta_ = get_tx_acquire_bytes() - previous.get_tx_acquire_bytes();
    tx_delta_ = get_tx_bytes() - previous.get_tx_bytes();
    rx_acquire_delta_ = get_rx_acquire_bytes() - previous.get_rx_acquire_bytes();
    rx_delta_ = get_rx_bytes() - previous.get_rx_bytes();
}

void TransportCounters::update_description(const std::string& local_address, const std::string& peer_address) {
    const auto or_unknown = [](const std::string& address) { return address.empty() ? "?" : address.c_str(); };
    description_ =
        format_text("PID %d, Local %s, Foreign %s", getpid(), or_unknown(local_address), or_unknown(peer_address));
}

void TransportCounters::print_summary() const {
    const ActivityMeter::Totals tx = tx_.totals();
    const std::string line =
        format_text("%s : %" PRId64 " usec, tx_acquire %s, tx %" PRIu64 " bytes/%" PRIu64 " times/%" PRId64
                    " usec(%f bps, %f bytes per time), rx_acquire %s, rx %s",
                    label().c_str(), get_elapsed_usec(), describe(tx_acquire_.totals()).c_str(), tx.bytes, tx.count,
                    tx.time.count(), as_printed(tx.throughput()), per_call(tx.bytes, tx.count),
                    describe(rx_acquire_.totals()).c_str(), describe(rx_.totals()).c_str());
    std::puts(line.c_str());
}

void TransportCounters::print_transport_summary() {
    const Clock::time_point now = Clock::now();
    if (now - last_print_time_ < std::chrono::seconds(1))
        return;
    last_print_time_ = now;

    timeval time_of_day{};
    gettimeofday(&time_of_day, nullptr);
    const ActivityMeter::Totals tx = tx_.totals();
    const std::string line = format_text(
        "%s : %s, tx[%" PRIu64 " times, %f bytes per time, %f usec per time, other %f usec per time, %" PRIu64
        " bytes, %ld.%ld sec.usec]",
        label().c_str(), describe_link(as_printed(get_avg_tx_throughput())).c_str(), tx.count,
        per_call(tx.bytes, tx.count), per_call(tx.time.count(), tx.count),
        per_call(get_elapsed_usec() - tx.time.count(), tx.count), tx.bytes, time_of_day.tv_sec, time_of_day.tv_usec);
    std::puts(line.c_str());
}

}  // namespace _kiv::transport

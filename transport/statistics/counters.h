#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "product/services/ipc/shared_data.h"
#include "transport/throughput.h"

namespace _kiv::transport {

/// Adds up one activity of a socket. One thread at a time brackets it; any thread may read or copy the totals.
class ActivityMeter {
public:
    struct Totals {
        double throughput() const noexcept { return throughput_of(bytes, time); }

        std::uint64_t bytes = 0;
        std::uint64_t count = 0;
        std::chrono::microseconds time{0};
    };

    ActivityMeter() = default;
    ActivityMeter(const ActivityMeter& other) : totals_(other.totals()) {}
    ActivityMeter& operator=(const ActivityMeter& other);

    void begin() noexcept { begin_ = Clock::now(); }
    void end(std::uint32_t bytes);
    Totals totals() const;

private:
    mutable std::mutex mutex_;
    Totals totals_;
    Clock::time_point begin_;
};

/// What a connection of any kind has been allowed to move and has moved. The socket keeps the live counters; a sample
/// is a copy, which may be taken while they run.
class TransportCounters : public ipc::KivInterProcessSharedData {
public:
    /// "PID <n>, Local <address>, Foreign <address>"; empty before there is a socket.
    const std::string& get_description() const noexcept { return description_; }

    // Each end also adds to the statistics of the whole system.
    void begin_tx_acquire() noexcept { tx_acquire_.begin(); }
    void end_tx_acquire(std::uint32_t granted);
    void begin_tx() noexcept { tx_.begin(); }
    void end_tx(std::uint32_t sent);
    void begin_rx_acquire() noexcept { rx_acquire_.begin(); }
    void end_rx_acquire(std::uint32_t granted);
    void begin_rx() noexcept { rx_.begin(); }
    void end_rx(std::uint32_t received);

    std::int64_t get_elapsed_usec() const noexcept { return time_since(start_time_).count(); }
    std::uint64_t get_tx_bytes() const { return tx_.totals().bytes; }
    std::uint64_t get_rx_bytes() const { return rx_.totals().bytes; }
    std::uint64_t get_tx_acquire_bytes() const { return tx_acquire_.totals().bytes; }
    std::uint64_t get_rx_acquire_bytes() const { return rx_acquire_.totals().bytes; }
    // Bits per second from the start until now, also on an old sample.
    double get_avg_tx_throughput() const { return throughput_of(get_tx_bytes(), time_since(start_time_)); }
    double get_avg_rx_throughput() const { return throughput_of(get_rx_bytes(), time_since(start_time_)); }

    /// Sets a sample's deltas to what it has gained over an earlier one.
    void compute_deltas(const TransportCounters& previous);
    std::uint64_t get_tx_delta() const noexcept { return tx_delta_; }
    std::uint64_t get_rx_delta() const noexcept { return rx_delta_; }
    std::uint64_t get_tx_acquire_delta() const noexcept { return tx_acquire_delta_; }
    std::uint64_t get_rx_acquire_delta() const noexcept { return rx_acquire_delta_; }

    // Diagnostic lines on standard output; the second at most once a second.
    void print_summary() const;
    void print_transport_summary();

protected:
    void update_description(const std::string& local_address, const std::string& peer_address);

    /// How the diagnostic lines name the socket.
    virtual std::string label() const = 0;
    /// The present state of the link, for `print_transport_summary`.
    virtual std::string describe_link(double average_tx_throughput) const = 0;

private:
    std::string description_;
    Clock::time_point start_time_ = Clock::now();
    Clock::time_point last_print_time_ = start_time_;
    ActivityMeter tx_acquire_;
    ActivityMeter tx_;
    ActivityMeter rx_acquire_;
    ActivityMeter rx_;
    std::uint64_t tx_acquire_delta_ = 0;
    std::uint64_t tx_delta_ = 0;
    std::uint64_t rx_acquire_delta_ = 0;
    std::uint64_t rx_delta_ = 0;
};

}  // namespace _kiv::transport

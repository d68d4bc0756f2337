#pragma once

#include <chrono>
#include <cstdint>

#include "product/services/shared_record.h"

namespace _kiv::_rt {

/// The bytes that all sessions of a service have sent and received. Part of the system object; any thread may use it.
/// Before `setup` and after `teardown` nothing is counted and the totals read 0.
class KivSystemStatistics {
public:
    enum class Direction { kTx, kRx };

    struct Totals {
        std::uint32_t ref;
        std::uint64_t completed;  ///< Moved by a socket.
        std::uint64_t granted;    ///< Admitted by the bandwidth control.
    };

    struct Snapshot {
        std::chrono::system_clock::time_point since;
        Totals tx;
        Totals rx;
    };

    KivSystemStatistics();

    void setup(ProcessRole role);
    void teardown();

    void add_completed(Direction direction, std::uint64_t bytes);
    void add_granted(Direction direction, std::uint64_t bytes);

    Totals get_totals(Direction direction) const;
    /// Both directions at one instant, without their reference counts.
    Snapshot snapshot() const;
    void print() const noexcept;

private:
    SharedRecord<Totals>::Locked lock(Direction direction) const;

    std::chrono::system_clock::time_point since_ = std::chrono::system_clock::now();
    SharedRecord<Totals> tx_;
    SharedRecord<Totals> rx_;
};

}  // namespace _kiv::_rt

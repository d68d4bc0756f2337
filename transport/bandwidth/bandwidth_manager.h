#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "product/services/shared_record.h"
#include "transport/bandwidth/window.h"

namespace _kiv::transport {

/// Limits the sum of all connections of one direction, in this process or in all processes of a service. There is one
/// for each direction, set up and torn down with the system object. Thread-safe.
class KivtBandwidthManager {
public:
    static KivtBandwidthManager& get_instance(bool inbound);

    /// A new record has the limit 0, and grants nothing until `set_total_bwmgt`.
    static void setup(bool inbound, _rt::ProcessRole role);
    /// Nothing is granted afterwards.
    static void teardown_shared(bool inbound);
    static void print_state(bool inbound) noexcept;

    bool is_inbound() const noexcept { return inbound_; }

    // These throw `ZeltIllegalStateException` before the first `setup`.

    /// How many of the `wanted` bytes may move now.
    std::int32_t acquire(std::int32_t wanted, Clock::time_point now = Clock::now());
    void set_total_bwmgt(std::int64_t bits_per_second);
    std::int64_t get_total_limit() const;

private:
    struct Record {
        std::uint32_t ref = 0;
        std::array<std::uint8_t, 20> reserved{};
        BandwidthWindow window;
    };
    static_assert(sizeof(Record) == 56, "other processes map this layout");

    KivtBandwidthManager(bool inbound, const char* base_name);

    /// False when the manager was torn down.
    _rt::SharedRecord<Record>::Locked lock_state() const;

    const bool inbound_;
    std::atomic<bool> disabled_ = false;
    _rt::SharedRecordKind kind_;
    _rt::SharedRecord<Record> record_{kind_};
};

}  // namespace _kiv::transport

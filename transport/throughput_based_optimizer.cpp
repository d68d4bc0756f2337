#include "transport/throughput_based_optimizer.h"

#include <utility>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::transport {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtThroughputBasedOptimizer";

/// A size this close to the maximum is not worth a trial of its own.
constexpr std::uint32_t kSmallestStep = 1024;

std::uint32_t half_way(std::uint64_t from, std::uint64_t to) noexcept {
    return static_cast<std::uint32_t>((from + to) / 2);
}

}  // namespace

std::uint32_t KivtThroughputBasedOptimizer::Unit::middle() const noexcept {
    return half_way(minimum, maximum);
}

std::uint32_t KivtThroughputBasedOptimizer::Unit::step_from(std::uint32_t measured) const noexcept {
    if (measured == 0)
        return middle();
    const std::uint32_t next = half_way(measured, maximum);
    return next > maximum || maximum - next < kSmallestStep ? maximum : next;
}

void KivtThroughputBasedOptimizer::set_unit_size(std::uint32_t minimum, std::uint32_t maximum, UnitSizeType type) {
    const std::lock_guard lock(mutex_);
    Unit& unit = unit_of(type);
    unit.enabled = true;
    unit.takes_part = (type == UnitSizeType::kHeader ? minimum : maximum) != 0;
    unit.size = unit.minimum = minimum;
    unit.maximum = maximum;
}

std::uint32_t KivtThroughputBasedOptimizer::get_unit_size(UnitSizeType type) const {
    const std::lock_guard lock(mutex_);
    switch (type) {
    case UnitSizeType::kHeader: return header_.size;
    case UnitSizeType::kContent: return content_.size;
    }
    return 0;
}

void KivtThroughputBasedOptimizer::set_performance(bool valid, double bits_per_second) {
    const std::lock_guard lock(mutex_);
    performance_valid_ = valid;
    performance_ = bits_per_second;
}

void KivtThroughputBasedOptimizer::notify_unit_size(std::uint32_t size, UnitSizeType type, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (!header_.enabled && !content_.enabled)
        throw ZeltIllegalStateException(kSource);
    if (measuring_) {
        zelt_log_info(kSource,
                      "The given size was ignored since now optimization is on performing for unit size to transfer.");
        return;
    }

    measure_start_ = now;
    Unit& unit = unit_of(type);
    unit.notified = size;
    if (size != unit.size)
        zelt_log_info(kSource,
                      "A different size with providing a current size was notified as using one "
                      "(cur=%u, notified=%u, type=%u).",
                      unit.size, size, static_cast<unsigned>(type));

    require_participant();
    const auto is_awaited = [](const Unit& each) { return each.takes_part && each.notified == 0; };
    measuring_ = !is_awaited(header_) && !is_awaited(content_);
}

bool KivtThroughputBasedOptimizer::perform_usize_evt(Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (!header_.enabled || !content_.enabled || !measuring_)
        return false;
    if (now - measure_start_ < 2 * kMeasurementWindow || !performance_valid_)
        return false;

    measuring_ = false;
    const std::uint32_t header_size = std::exchange(header_.notified, 0);
    const std::uint32_t content_size = std::exchange(content_.notified, 0);
    if (header_size == header_.indicator && content_size == content_.indicator)
        return false;

    if (const bool first = !has_indicator(); first || performance_ >= indicator_value_) {
        accept(header_size, content_size, first);
        return true;
    }
    header_.size = header_.indicator;
    content_.size = content_.indicator;
    zelt_log_info(kSource, "Stop optimization since the performance became worse (%f <= %f).", as_printed(performance_),
                  as_printed(indicator_value_));
    return true;
}

KivtThroughputBasedOptimizer::Unit& KivtThroughputBasedOptimizer::unit_of(UnitSizeType type) {
    switch (type) {
    case UnitSizeType::kHeader: return header_;
    case UnitSizeType::kContent: return content_;
    }
    throw ZeltIllegalArgumentException(kSource);
}

void KivtThroughputBasedOptimizer::require_participant() const {
    if (!header_.takes_part && !content_.takes_part)
        throw ZeltIllegalStateException(kSource);
}

bool KivtThroughputBasedOptimizer::has_indicator() const {
    require_participant();
    if (header_.takes_part && content_.takes_part && (header_.indicator == 0) != (content_.indicator == 0))
        throw ZeltIllegalStateException(kSource);
    return (header_.takes_part ? header_ : content_).indicator != 0;
}

void KivtThroughputBasedOptimizer::accept(std::uint32_t header_size, std::uint32_t content_size, bool first) {
    indicator_value_ = performance_;
    header_.indicator = header_size;
    content_.indicator = content_size;
    for (Unit* unit : {&header_, &content_})
        unit->size = first ? unit->middle() : unit->step_from(unit->indicator);
    zelt_log_debug(kSource, "perform_usize_evt %s (PI[h=%u, c=%u, %f], NEXT[h=%u, c=%u]).",
                   first ? "intial_perf_indicator determined" : "perf_indicator updated", header_size, content_size,
                   as_printed(performance_), header_.size, content_.size);
}

}  // namespace _kiv::transport

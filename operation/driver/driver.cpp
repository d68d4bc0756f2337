/*
 * Converts paths between the local and the transfer encoding for both sides of an operation, and
 * keeps count of the work. Text that the converter would leave as it is skips the conversion and
 * is counted without time; the rest runs through `timed`. The timings are plain members without a
 * lock, so a direction belongs to one thread at a time.
 */
#include "operation/driver/driver.h"

#include <cinttypes>
#include <cstdio>

namespace _kiv::driver {
namespace {

// If `work` throws, neither the time nor the count is changed, so failed conversions don't appear
// in the statistics.
template <class Work>
auto timed(DriverStatistics::Timing& timing, Work work) {
    const auto start = std::chrono::steady_clock::now();
    auto result = work();
    timing.time += std::chrono::steady_clock::now() - start;
    ++timing.count;
    return result;
}

// Nanoseconds are summed and only the total is cut to whole microseconds, so many short
// conversions don't vanish one by one.
std::int64_t microseconds_of(const DriverStatistics::Timing& timing) noexcept {
    return std::chrono::duration_cast<std::chrono::microseconds>(timing.time).count();
}

}  // namespace

void DriverStatistics::print_as(const char* role) const {
    std::printf("%s statistics : conv %" PRId64 " usec/%" PRIu64 " times, inv %" PRId64 " usec/%" PRIu64 " times\n",
                role, microseconds_of(conversion), conversion.count, microseconds_of(inversion), inversion.count);
}

// A driver may be made without a converter; the mistake shows on first use.
const KivdStringConverter& Driver::converter() const {
    if (!converter_)
        throw zelt::_rt::ZeltIllegalStateException(source_, "A string converter is not loaded yet.");
    return *converter_;
}

proto::KivpString Driver::to_transfer_string(std::string_view text, Conversion conversion) {
    return timed(conversion_, [&] { return converter().convert(text, conversion); });
}

zelt::ByteView Driver::to_transfer_bytes(std::string_view text, Conversion conversion, proto::KivpString& buffer) {
    // Reading the clock would take longer than this does.
    if (converter().passes_unchanged(text)) {
        ++conversion_.count;
        // This view points into the caller's text, which must outlive it, and `buffer` keeps its
        // old content.
        return zelt::bytes_of(text);
    }
    buffer = to_transfer_string(text, conversion);
    return buffer.get_data();
}

std::string Driver::from_transfer_string(zelt::ByteView bytes, Conversion conversion) {
    if (const std::string_view text = zelt::text_of(bytes); converter().passes_unchanged(text)) {
        ++inversion_.count;
        return std::string(text);
    }
    return timed(inversion_, [&] { return converter().invert(bytes, conversion); });
}

std::string_view Driver::from_transfer_text(zelt::ByteView bytes, Conversion conversion, std::string& buffer) {
    if (const std::string_view text = zelt::text_of(bytes); converter().passes_unchanged(text)) {
        ++inversion_.count;
        return text;
    }
    // The returned view holds until `buffer` is next changed or destroyed.
    buffer = timed(inversion_, [&] { return converter().invert(bytes, conversion); });
    return buffer;
}

void Driver::get_statistics(DriverStatistics& statistics) const noexcept {
    statistics.conversion = conversion_;
    statistics.inversion = inversion_;
}

}  // namespace _kiv::driver

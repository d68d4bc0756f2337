#include "transport/socket/backend.h"

#include <algorithm>

#include "product/services/address_utility.h"
#include "runtime/core/std/log.h"

namespace _kiv::transport {

using std::chrono::microseconds;

namespace {

constexpr microseconds kShortestShortWait{64'000};
constexpr microseconds kShortWaitWithoutRoundTrip{500'000};

std::chrono::seconds io_timeout_of(std::uint32_t seconds, std::uint32_t specified) {
    return KivtUtility::get_io_timeout(std::chrono::seconds(seconds), std::chrono::seconds(specified));
}

}  // namespace

int apply_io_timeout(const SocketBackend& backend, int socket, std::uint32_t seconds, std::uint32_t specified,
                     const char* context) {
    std::chrono::seconds wait{0};
    if (seconds != 0) {
        wait = io_timeout_of(seconds, specified);
        if (backend.set_send_timeout(socket, wait) != 0 || backend.set_receive_timeout(socket, wait) != 0)
            return -1;
    }
    zelt_log_debug(backend.source, "set_timeout timeout %s : %u sec, RCVTIMEO/SNDTIMEO=%u sec, TIMEO_SPECIFIED=%u sec",
                   context, seconds, static_cast<unsigned>(wait.count()), specified);
    return 0;
}

int apply_short_recv_timeout(const SocketBackend& backend, int socket, std::uint32_t seconds, const char* context) {
    const microseconds wait = short_recv_timeout_for(backend.round_trip_time(socket), seconds);
    if (backend.set_receive_timeout(socket, wait) != 0)
        return -1;
    zelt_log_debug(backend.source, "set_short_recv_timeout timeout %s : %u sec, RCVTIMEO=%u usec", context, seconds,
                   static_cast<unsigned>(wait.count()));
    return 0;
}

microseconds short_recv_timeout_for(std::optional<microseconds> round_trip_time, std::uint32_t seconds) {
    const microseconds wait =
        round_trip_time ? std::max(2 * *round_trip_time, kShortestShortWait) : kShortWaitWithoutRoundTrip;
    return std::min<microseconds>(wait, io_timeout_of(seconds, 0));
}

}  // namespace _kiv::transport

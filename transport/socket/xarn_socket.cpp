#include "transport/socket/xarn_socket.h"

#include <cinttypes>

#include "runtime/core/std/log.h"
#include "transport/socket_address.h"
#include "transport/xarn_congestion.h"

namespace _kiv::transport {

using std::chrono::microseconds;
using zelt::_rt::ErrorCode;
using zelt::_rt::format_text;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltStdException;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtXarnUtil";

template <class Value>
int set_option(int handle, xarn::Option option, const Value& value) noexcept {
    return xarn_socket_setsockopt(handle, xarn::kOptionLevel, option, &value, sizeof value);
}

template <xarn::Option Option>
int set_wait(int handle, microseconds wait) noexcept {
    return set_option(handle, Option, to_timeval(wait));
}

std::optional<microseconds> round_trip_time(int handle) noexcept {
    const std::optional<xarn::Statistics> engine = engine_statistics_of(handle);
    return engine ? std::optional(microseconds(engine->rtt)) : std::nullopt;
}

std::optional<std::uint64_t> progress(int handle) noexcept {
    const std::optional<xarn::Statistics> engine = engine_statistics_of(handle);
    return engine ? std::optional(engine->progress) : std::nullopt;
}

constexpr SocketBackend kBackend{
    .kind = TransportKind::kXarn,
    .source = kSource,
    .noun = "Xarn socket",
    .unbound_at_send = "No socket is bound.",
    .unbound_at_receive = "No socket is bound.",
    .receive_error = "Xarn error in receiving on a socket.",
    .send = [](int handle, zelt::ByteView bytes) { return xarn_socket_send(handle, bytes.data(), bytes.size(), 0); },
    .receive = [](int handle, zelt::MutableByteView to) { return xarn_socket_recv(handle, to.data(), to.size(), 0); },
    .shutdown = xarn_socket_shutdown,
    .close = xarn_socket_close,
    .set_send_timeout = set_wait<xarn::kSendTimeout>,
    .set_receive_timeout = set_wait<xarn::kReceiveTimeout>,
    .round_trip_time = round_trip_time,
    .progress = progress,
};

template <class Value>
int set_or_log(int handle, xarn::Option option, Value value, const char* setting, const char* context) {
    const int result = set_option(handle, option, value);
    if (result != 0)
        zelt_log_info(kSource, "%s %s : %" PRId64 ".", setting, context, std::int64_t{value});
    return result;
}

}  // namespace

KivtXarnUtil::KivtXarnUtil(int handle, std::int64_t creation_value)
    : RefusesTransfer(kBackend, handle),
      creation_value_(creation_value),
      local_address_(get_local_address_text(handle)),
      peer_address_(get_peer_address_text(handle)),
      congestion_letter_(kNoXarnCongestion.letter) {
    statistics_.set_socket(handle);
}

bool KivtXarnUtil::bound_to_port(std::uint16_t port, std::uint16_t engine_port) const {
    const auto held = hold_socket();
    return query_port(kSource, xarn_socket_get_local_addr, held.socket()) == port &&
           get_local_port(held.socket()) == engine_port;
}

std::uint16_t KivtXarnUtil::get_server_port(bool /*server_side*/) const {
    return get_local_port(hold_socket().socket());
}

ConnectionTexts KivtXarnUtil::get_connection_texts() const {
    return {format_text("%s [%c]", kind_name(), congestion_letter_.load()), local_address_, peer_address_};
}

void KivtXarnUtil::set_xarn_congestion(std::int32_t flag) {
    const XarnCongestion& congestion = xarn_congestion_flagged(flag);
    if (const auto held = hold_socket(); held && set_congestion_mode(held.socket(), congestion.name) != 0)
        throw_internal_error<ZeltStdException>(kSource);
    set_xarn_congestion_name(congestion.name);
}

void KivtXarnUtil::set_xarn_congestion_name(std::string_view name) {
    if (const XarnCongestion& congestion = xarn_congestion_named(name); congestion.flag != 0)
        congestion_letter_ = congestion.letter;
}

std::string KivtXarnUtil::get_local_address_text(int handle) {
    return query_address_text(kSource, xarn_socket_get_local_addr, handle);
}

std::string KivtXarnUtil::get_peer_address_text(int handle) {
    return query_address_text(kSource, xarn_socket_get_peer_addr, handle);
}

std::uint16_t KivtXarnUtil::get_local_port(int handle) {
    std::uint16_t port = 0;
    if (xarn_socket_get_local_port(handle, &port) != 0)
        throw ZeltStdException(kSource, ErrorCode{});
    return port;
}

int KivtXarnUtil::set_socket_timeout(int handle, std::uint32_t seconds, std::uint32_t specified, const char* context) {
    return apply_io_timeout(kBackend, handle, seconds, specified, context);
}

int KivtXarnUtil::set_socket_short_recv_timeout(int handle, std::uint32_t seconds, const char* context) {
    return apply_short_recv_timeout(kBackend, handle, seconds, context);
}

int KivtXarnUtil::set_send_wait(int handle, std::chrono::microseconds wait) {
    return kBackend.set_send_timeout(handle, wait);
}

int KivtXarnUtil::set_send_buffer_size(int handle, std::int64_t size, const char* context) {
    return set_or_log(handle, xarn::kSendBuffer, size, "Transport sending buffer", context);
}

int KivtXarnUtil::set_recv_buffer_size(int handle, std::int64_t size, const char* context) {
    return set_or_log(handle, xarn::kReceiveBuffer, size, "Transport receiving buffer", context);
}

int KivtXarnUtil::set_mss(int handle, std::int32_t size, const char* context) {
    return set_or_log(handle, xarn::kSegmentSize, size, "Transport MSS", context);
}

int KivtXarnUtil::set_pace_control(int handle, bool on, const char* context) {
    return set_or_log(handle, xarn::kPaceControl, on ? xarn::kPaceOn : xarn::kPaceOff, "Xarn pace control", context);
}

int KivtXarnUtil::set_congestion_mode(int handle, std::string_view name) {
    if (name.empty())
        return 0;
    if (const std::optional<xarn::CongestionMode> mode = xarn_congestion_named(name).mode)
        return set_option(handle, xarn::kCongestionMode, *mode);
    zelt_log_info(kSource, "Unknown congestion control option was input.");
    errno = EINVAL;
    return -1;
}

std::uint32_t KivtXarnUtil::get_short_recv_timeout_usec(int handle, std::uint32_t seconds) {
    return static_cast<std::uint32_t>(short_recv_timeout_for(round_trip_time(handle), seconds).count());
}

}  // namespace _kiv::transport

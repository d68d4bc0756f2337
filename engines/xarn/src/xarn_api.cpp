#include "engines/xarn/src/xarn_api.h"

#include <cstring>
#include <system_error>
#include <type_traits>

#include "engines/xarn/src/session_thread.h"

using xarn::Address;
using xarn::CongestionMode;
using xarn::Duration;
using xarn::fail;
using xarn::Instance;
using xarn::Socket;
using xarn::SocketTable;

namespace {

/// Longer time-outs are cut to this, which a clock's time point can still hold.
constexpr std::chrono::seconds kLongestTimeout = std::chrono::years(100);

/// Runs a call and turns its failure into -1 and `errno`. A call without a result gives 0.
template <class Result = int, class Call>
Result guarded(Call call) noexcept {
    int error = ENOMEM;
    try {
        if constexpr (std::is_void_v<decltype(call())>)
            return call(), 0;
        else
            return call();
    } catch (const std::system_error& failure) {
        error = failure.code().value();
    } catch (const std::bad_alloc&) {
    }
    errno = error;
    return -1;
}

xarn::SocketPtr find(int handle) {
    return SocketTable::get().find(handle);
}

template <class Target>
Target& required(Target* pointer) {
    if (!pointer)
        fail(EINVAL);
    return *pointer;
}

/// The argument of `xarn_socket_setsockopt`.
struct OptionValue {
    template <class Value>
    Value as() const {
        if (!bytes || size != sizeof(Value))
            fail(EINVAL);
        Value value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    template <class Value>
    std::make_unsigned_t<Value> as_positive() const {
        if (as<Value>() <= 0)
            fail(EINVAL);
        return as<std::make_unsigned_t<Value>>();
    }

    CongestionMode as_mode() const {
        const auto mode = as<CongestionMode>();
        if (mode < CongestionMode::kModest || mode > CongestionMode::kAggressive)
            fail(EINVAL);
        return mode;
    }

    Duration as_timeout() const {
        const auto time = as<timeval>();
        if (time.tv_sec < 0 || time.tv_usec < 0)
            fail(EINVAL);
        return std::min(std::chrono::seconds(time.tv_sec), kLongestTimeout) +
               std::min<std::chrono::microseconds>(std::chrono::microseconds(time.tv_usec), kLongestTimeout);
    }

    const void* bytes;
    socklen_t size;
};

void set_option(xarn::SocketOptions& options, int option, OptionValue value) {
    switch (option) {
    case xarn::kCongestionMode: options.mode = value.as_mode(); break;
    case xarn::kSegmentSize:
        options.segment_size = std::min(value.as_positive<std::int32_t>(), xarn::kMaxSegmentSize);
        break;
    case xarn::kSendBuffer: options.send_buffer = value.as_positive<std::int64_t>(); break;
    case xarn::kReceiveBuffer: options.receive_buffer = value.as_positive<std::int64_t>(); break;
    case xarn::kSendTimeout: options.send_timeout = value.as_timeout(); break;
    case xarn::kReceiveTimeout: options.receive_timeout = value.as_timeout(); break;
    case xarn::kPaceControl: options.pacing = value.as<std::int32_t>() != xarn::kPaceOff; break;
    default: fail(ENOPROTOOPT);
    }
}

template <class Value>
void give_option(const Value& value, void* to, socklen_t size) {
    if (!to || size != sizeof value)
        fail(EINVAL);
    std::memcpy(to, &value, sizeof value);
}

std::int32_t segment_size_of(const Socket& socket) noexcept {
    const std::uint32_t wanted = socket.options.segment_size;
    if (socket.was_connected())
        return static_cast<std::int32_t>(socket.statistics().mss);
    return static_cast<std::int32_t>(wanted != 0 ? wanted : xarn::kBaseSegmentSize);
}

int give_address(int handle, Address xarn::Route::*end, sockaddr* to, socklen_t* size) noexcept {
    return guarded([&] {
        const xarn::SocketPtr socket = find(handle);
        if (!socket->was_connected())
            fail(ENOTSOCK);
        const Address& address = socket->names.*end;
        std::memcpy(&required(to), &address, std::min(required(size), address.size()));
        *size = address.size();
    });
}

}  // namespace

int xarn_set_verbose_log(int value) noexcept {
    xarn::verbose_log = value != 0;
    return value;
}

Instance* xarn_instance_new(const sockaddr* address, xarn::InstanceMode mode,
                            std::int64_t extension_buffer_size) noexcept {
    Instance* instance = nullptr;
    guarded([&] {
        const auto extension = static_cast<std::uint64_t>(std::max<std::int64_t>(extension_buffer_size, 0));
        instance = &Instance::join(Address::of(required(address)), mode, extension);
    });
    return instance;
}

int xarn_instance_get_cpu_affinity(Instance* instance, int* processor) noexcept {
    return guarded([&] { required(processor) = required(instance).processor(); });
}

int xarn_instance_set_cpu_affinity(Instance* instance, int processor) noexcept {
    return guarded([&] { required(instance).pin(processor); });
}

int xarn_socket_new(Instance* instance) noexcept {
    return guarded([&] { return required(instance).create_socket(); });
}

int xarn_socket_add_ref(int handle) noexcept {
    return guarded([&] { SocketTable::get().add_ref(handle); });
}

int xarn_socket_adopt(int handle) noexcept {
    return guarded([&] { find(handle)->adopter = getpid(); });
}

int xarn_socket_close(int handle) noexcept {
    return guarded([&] {
        const xarn::SocketPtr socket = find(handle);
        pid_t self = getpid();
        socket->adopter.compare_exchange_strong(self, 0);
        if (!SocketTable::get().drop_ref(handle))
            return;
        socket->release();
        if (!socket->await_delivery())
            fail(socket->error != 0 ? socket->error.load() : ETIMEDOUT);
    });
}

int xarn_socket_shutdown(int handle) noexcept {
    return guarded([&] { find(handle)->shutdown(); });
}

int xarn_socket_connect(int handle, const sockaddr* address, socklen_t size) noexcept {
    return guarded([&] {
        if (size < sizeof(sockaddr_in) || (required(address).sa_family == AF_INET6 && size < sizeof(sockaddr_in6)))
            fail(EINVAL);
        find(handle)->connect(Address::of(*address));
    });
}

int xarn_socket_listen(int handle, std::uint16_t port) noexcept {
    return guarded([&] { find(handle)->listen(port); });
}

int xarn_socket_accept(int handle) noexcept {
    return guarded([&] { return find(handle)->accept(); });
}

ssize_t xarn_socket_send(int handle, const void* data, std::size_t size, int flags) noexcept {
    const zelt::ByteView bytes(static_cast<const std::uint8_t*>(data), size);
    return guarded<ssize_t>([&] { return find(handle)->send(bytes, (flags & MSG_DONTWAIT) == 0); });
}

ssize_t xarn_socket_recv(int handle, void* buffer, std::size_t size, int flags) noexcept {
    const zelt::MutableByteView bytes(static_cast<std::uint8_t*>(buffer), size);
    return guarded<ssize_t>([&] { return find(handle)->receive(bytes, (flags & MSG_DONTWAIT) == 0); });
}

int xarn_socket_setsockopt(int handle, int /*level*/, int option, const void* value, socklen_t size) noexcept {
    return guarded([&] {
        const xarn::SocketPtr socket = find(handle);
        set_option(socket->options, option, {value, size});
        socket->call_session_thread();
    });
}

int xarn_socket_getsockopt(int handle, int /*level*/, int option, void* value, socklen_t* size) noexcept {
    return guarded([&] {
        const xarn::SocketPtr socket = find(handle);
        switch (option) {
        case xarn::kSegmentSize: return give_option(segment_size_of(*socket), value, required(size));
        case xarn::kStatistics: return give_option(socket->statistics(), value, required(size));
        default: fail(ENOPROTOOPT);
        }
    });
}

int xarn_socket_get_local_addr(int handle, sockaddr* address, socklen_t* size) noexcept {
    return give_address(handle, &xarn::Route::local, address, size);
}

int xarn_socket_get_peer_addr(int handle, sockaddr* address, socklen_t* size) noexcept {
    return give_address(handle, &xarn::Route::peer, address, size);
}

int xarn_socket_get_local_port(int handle, std::uint16_t* port) noexcept {
    return guarded([&] { required(port) = find(handle)->home.udp_port; });
}

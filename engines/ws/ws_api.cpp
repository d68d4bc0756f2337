#include "engines/ws/ws_api.h"

#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "engines/ws/socket.h"

namespace {

using _kiv::ws::Cipher;
using _kiv::ws::refuse;
using _kiv::ws::Socket;
using std::chrono::microseconds;

/// The sockets of the process. A call in progress shares its socket, so that a close cannot free it under the call.
class SocketTable {
public:
    int add(std::shared_ptr<Socket> socket) {
        const std::lock_guard lock(mutex_);
        const auto free = std::ranges::find(slots_, 0, &Slot::references);
        if (free == slots_.end())
            return refuse(EMFILE);
        *free = {std::move(socket), 1};
        return static_cast<int>(free - slots_.begin()) + kFirstHandle;
    }

    std::shared_ptr<Socket> find(int handle) {
        const std::lock_guard lock(mutex_);
        const Slot* const slot = slot_of(handle);
        return slot ? slot->socket : nullptr;
    }

    int retain(int handle) {
        const std::lock_guard lock(mutex_);
        Slot* const slot = slot_of(handle);
        if (!slot)
            return refuse(EINVAL);
        ++slot->references;
        return 0;
    }

    int release(int handle) {
        std::unique_lock lock(mutex_);
        Slot* const slot = slot_of(handle);
        if (!slot)
            return refuse(EINVAL);
        if (--slot->references > 0)
            return 0;
        const std::shared_ptr<Socket> socket = std::move(slot->socket);
        lock.unlock();
        return socket->close();
    }

private:
    static constexpr int kFirstHandle = 1;
    static constexpr int kCapacity = 128;

    struct Slot {
        std::shared_ptr<Socket> socket;
        int references = 0;
    };

    Slot* slot_of(int handle) {
        if (handle < kFirstHandle || handle >= kFirstHandle + kCapacity)
            return nullptr;
        Slot& slot = slots_[static_cast<std::size_t>(handle - kFirstHandle)];
        return slot.references > 0 ? &slot : nullptr;
    }

    std::mutex mutex_;
    std::array<Slot, kCapacity> slots_;
};

/// Never destroyed: a forked child that exits must not wait for threads that only its parent has.
SocketTable& table() {
    static auto* const instance = new SocketTable;
    return *instance;
}

/// Turns a lack of memory, descriptors or threads into an error number.
template <class Call>
auto guarded(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return refuse(ENOMEM);
    } catch (const std::system_error& failure) {
        // To a caller EAGAIN means to go on waiting.
        return refuse(failure.code().value() == EAGAIN ? ENOMEM : failure.code().value());
    }
}

template <class Call>
auto with_socket(int handle, Call call) {
    const std::shared_ptr<Socket> socket = table().find(handle);
    return socket ? guarded([&] { return call(*socket); }) : refuse(EINVAL);
}

template <class Value>
int fact_of(int handle, Value Socket::Facts::*fact) {
    return with_socket(handle,
                       [&](Socket& socket) { return socket.facts() ? socket.facts()->*fact : refuse(ENOTCONN); });
}

std::optional<std::string> cipher_text_of(int handle, std::string Cipher::*text) {
    const std::shared_ptr<Socket> socket = table().find(handle);
    const Socket::Facts* const facts = socket ? socket->facts() : nullptr;
    return facts && facts->cipher ? std::optional(*facts->cipher.*text) : std::nullopt;
}

template <class Value>
std::optional<Value> option_value(const void* value, socklen_t size) {
    if (!value || size != sizeof(Value))
        return std::nullopt;
    Value result;
    std::memcpy(&result, value, sizeof result);
    return result;
}

int set_timeout(Socket& socket, void (Socket::*set)(microseconds), std::optional<timeval> time) {
    if (!time || time->tv_sec < 0 || time->tv_usec < 0)
        return refuse(EINVAL);
    (socket.*set)(std::chrono::seconds(time->tv_sec) + microseconds(time->tv_usec));
    return 0;
}

int set_non_blocking(Socket& socket, std::optional<std::int32_t> on) {
    if (!on)
        return refuse(EINVAL);
    socket.set_non_blocking(*on != 0);
    return 0;
}

}  // namespace

int ws_socket_new(WsClientOptions options) {
    return guarded([&] { return table().add(std::make_shared<Socket>(std::move(options))); });
}

int ws_socket_connect(int socket, const std::string& host, std::uint16_t port, const WsCredentialCallback& ask,
                      std::chrono::milliseconds wait) {
    return with_socket(socket, [&](Socket& found) { return found.connect({host, port}, ask, wait); });
}

int ws_socket_accept(int descriptor, const WsServerOptions& options) {
    zelt::Descriptor connection(descriptor);
    return guarded([&] {
        auto socket = std::make_shared<Socket>();
        return socket->accept(std::move(connection), options) == 0 ? table().add(std::move(socket)) : -1;
    });
}

ssize_t ws_socket_send(int socket, zelt::ByteView bytes) {
    return with_socket(socket, [&](Socket& found) { return found.send(bytes); });
}

ssize_t ws_socket_recv(int socket, zelt::MutableByteView buffer) {
    return with_socket(socket, [&](Socket& found) { return found.receive(buffer); });
}

int ws_socket_shutdown(int socket) {
    return with_socket(socket, [](Socket& found) {
        found.shutdown();
        return 0;
    });
}

int ws_socket_add_ref(int socket) {
    return table().retain(socket);
}

int ws_socket_close(int socket) {
    return table().release(socket);
}

int ws_socket_setsockopt(int socket, int option, const void* value, socklen_t size) {
    return with_socket(socket, [&](Socket& found) {
        switch (option) {
        case kWsSendTimeout: return set_timeout(found, &Socket::set_send_timeout, option_value<timeval>(value, size));
        case kWsReceiveTimeout:
            return set_timeout(found, &Socket::set_receive_timeout, option_value<timeval>(value, size));
        case kWsNonBlocking: return set_non_blocking(found, option_value<std::int32_t>(value, size));
        default: return refuse(ENOPROTOOPT);
        }
    });
}

int ws_socket_get_fd(int socket) {
    return fact_of(socket, &Socket::Facts::descriptor);
}

int ws_socket_get_server_port(int socket) {
    return fact_of(socket, &Socket::Facts::server_port);
}

std::optional<std::string> ws_socket_get_cipher_name(int socket) {
    return cipher_text_of(socket, &Cipher::name);
}

std::optional<std::string> ws_socket_get_cipher_desc(int socket) {
    return cipher_text_of(socket, &Cipher::description);
}

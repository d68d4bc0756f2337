#include "engines/xarn/src/xarn_api.h"
#include "runtime/core/descriptor.h"
#include "tools/serve/listener.h"
#include "transport/tx_ctrl_end_point.h"

// The workers are forked beside the engine's thread, which is made for that. ThreadSanitizer would end them.
#ifdef __SANITIZE_THREAD__
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0";
}
#endif

namespace _kiv::serve {
namespace {

constexpr std::int64_t kExtensionBufferSize = 64 << 20;

/// The packets of all connections pass through the server's process; a worker reaches its own through shared memory.
/// The logical port is the UDP port.
class XarnListener final : public Listener {
public:
    explicit XarnListener(SocketAddress address) {
        xarn::Instance* const instance =
            xarn_instance_new(address.get(), xarn::InstanceMode::kServer, kExtensionBufferSize);
        listener_ = checked(instance ? xarn_socket_new(instance) : -1, "bind");
        checked(xarn_socket_get_local_port(listener_, &port_), "getsockname");
        checked(xarn_socket_listen(listener_, port_), "listen");
    }
    ~XarnListener() override { xarn_socket_close(listener_); }

    std::uint16_t port() const override { return port_; }

    SocketAddress accept() override {
        client_ = checked(zelt::retry_interrupted([this] { return xarn_socket_accept(listener_); }), "accept");
        checked(xarn_socket_adopt(client_), "adopt");
        SocketAddress peer;
        checked(xarn_socket_get_peer_addr(client_, peer.get(), &peer.length), "getpeername");
        return peer;
    }

    std::unique_ptr<transport::KivtTxCtrlEndPoint> open_transport() override {
        return transport::KivtTxCtrlEndPoint::create_xarn(client_, -1);
    }

    // A server's session leaves its socket open when the negotiation fails.
    void hang_up() noexcept override { xarn_socket_close(client_); }

private:
    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<Listener> listen_on_xarn(const Settings& settings) {
    return std::make_unique<XarnListener>(SocketAddress::of(settings));
}

}  // namespace _kiv::serve

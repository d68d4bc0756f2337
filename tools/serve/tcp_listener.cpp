#include "engines/ws/ws_api.h"
#include "runtime/core/descriptor.h"
#include "tools/serve/listener.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::serve {
namespace {

using transport::KivtTxCtrlEndPoint;

class TcpListener final : public Listener {
public:
    explicit TcpListener(const Settings& settings)
        : settings_(settings),
          address_(SocketAddress::of(settings)),
          listener_(checked(socket(address_.family(), SOCK_STREAM | SOCK_CLOEXEC, 0), "socket")) {
        const int on = 1;
        checked(setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), "setsockopt");
        checked(bind(listener_.get(), address_.get(), address_.length), "bind");
        checked(listen(listener_.get(), SOMAXCONN), "listen");
        checked(getsockname(listener_.get(), address_.get(), &address_.length), "getsockname");
    }

    std::uint16_t port() const override { return address_.port(); }

    SocketAddress accept() override {
        SocketAddress peer;
        do {
            client_.reset(accept4(listener_.get(), peer.get(), &peer.length, SOCK_CLOEXEC));
        } while (!client_ && (errno == EINTR || errno == ECONNABORTED));
        checked(client_.get(), "accept");
        listener_.reset();
        return peer;
    }

    // A WebSocket has a thread, which no fork would pass on; so it is the worker that answers the handshake.
    std::unique_ptr<KivtTxCtrlEndPoint> open_transport() override {
        if (settings_.transport == Transport::kTcp)
            return KivtTxCtrlEndPoint::create_tcp(client_.release());
        web_socket_ = ws_socket_accept(client_.release(), settings_.web_socket);
        if (web_socket_ < 0 && errno == ETIMEDOUT)
            throw zelt::_rt::ZeltRuntimeException("_kiv::serve::TcpListener",
                                                  "The client did not end its WebSocket handshake in time.");
        checked(web_socket_, "WebSocket handshake");
        return KivtTxCtrlEndPoint::create_ws(web_socket_, settings_.transport == Transport::kWss);
    }

    // The session leaves it open, and its thread would still be at work while the process exits.
    void hang_up() noexcept override {
        if (web_socket_ >= 0)
            ws_socket_close(web_socket_);
    }

private:
    const Settings& settings_;
    SocketAddress address_;
    zelt::Descriptor listener_;
    zelt::Descriptor client_;
    int web_socket_ = -1;
};

}  // namespace

std::unique_ptr<Listener> listen_on_tcp(const Settings& settings) {
    return std::make_unique<TcpListener>(settings);
}

}  // namespace _kiv::serve

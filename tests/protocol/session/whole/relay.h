#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/welcome.h"
#include "tests/support/memory_filter.h"
#include "tests/transport/connection.h"
#include "transport/tx_ctrl_end_point.h"

namespace test {

/// Somebody on the path, who reads every message and may change, drop or add some. The two connections have different
/// ports, so GCM does not pass.
class Relay {
public:
    using Message = _kiv::proto::msg::MessageRef<>;
    /// Gets a message and its number in its direction, from 0, and gives what is to travel in its place.
    using Tamper = std::function<std::vector<Message>(Message message, int number)>;

    Relay(Tamper to_server, Tamper to_client)
        : client_side_(EndPoint::create_tcp(front_.far.release())),
          server_side_(EndPoint::create_tcp(back_.near.release())),
          upstream_([this, to_server] { pump(*client_side_, *server_side_, &EndPoint::receive_hello, to_server); }),
          downstream_(
              [this, to_client] { pump(*server_side_, *client_side_, &EndPoint::receive_welcome, to_client); }) {}
    ~Relay() { cut(); }

    zelt::Descriptor take_client_end() { return std::move(front_.near); }
    int server_end() const { return back_.far.get(); }

    void cut() {
        client_side_->close();
        server_side_->close();
    }

    /// Whether either side has sent this text readably.
    bool saw(std::string_view text) const {
        const std::lock_guard lock(mutex_);
        return zelt::text_of(wire_.bytes).find(text) != std::string_view::npos;
    }

private:
    using EndPoint = _kiv::transport::KivtTxCtrlEndPoint;

    void pump(EndPoint& from, EndPoint& to, auto receive_greeting, const Tamper& tamper) {
        try {
            Message message = (from.*receive_greeting)();
            for (int number = 0; message; message = from.receive_message().message, ++number) {
                record(*message);
                for (const Message& passed : tamper ? tamper(message, number) : std::vector{message}) {
                    passed->prepare();
                    to.send_msg(*passed);
                }
            }
        } catch (const zelt::_rt::ZeltException&) {
            // One end has gone, which the other is told below.
        }
        to.close();
    }

    void record(_kiv::proto::msg::KivpMessage& message) {
        const std::lock_guard lock(mutex_);
        message.prepare();
        message.write(wire_);
    }

    Connection front_;
    Connection back_;
    const std::unique_ptr<EndPoint> client_side_;
    const std::unique_ptr<EndPoint> server_side_;
    mutable std::mutex mutex_;
    MemoryFilter wire_;
    std::jthread upstream_;
    std::jthread downstream_;
};

}  // namespace test

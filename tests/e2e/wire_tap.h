#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/messages/message.h"
#include "runtime/core/descriptor.h"

namespace test {

enum class Direction { kToServer, kToClient };

/// One message on its way.
struct Passage {
    enum class Then {
        kGoOn,
        kTurnBack,    ///< It goes to its own sender.
        kCut,         ///< Both connections end.
        kFallSilent,  ///< Both stay open, and nothing passes any more.
    };

    bool is(Direction wanted, int wanted_number) const { return direction == wanted && number == wanted_number; }
    /// Has `message` travel as it is now.
    void rewrite();

    Direction direction;
    int number;  ///< In its direction, from 0.
    _kiv::proto::msg::MessageRef<> message;
    std::string bytes;  ///< What is sent on.
    Then then = Then::kGoOn;
};

std::string bytes_on_the_wire(_kiv::proto::msg::KivpMessage& message);

/// Somebody on the path of one connection to a server on 127.0.0.1. He listens on the same port of another address,
/// because GCM authenticates the port.
class WireTap {
public:
    static constexpr char kAddress[] = "127.0.0.2";
    /// Called for every message, one at a time.
    using Tamper = std::function<void(Passage&)>;

    WireTap(std::uint16_t port, Tamper tamper);
    ~WireTap();

    bool is_silent() const { return silent_; }
    /// All that either side has sent.
    std::string overheard() const;

private:
    void serve(std::uint16_t port);
    void pump(Direction direction, int from, int to);
    void cut() const;

    const Tamper tamper_;
    const zelt::Descriptor listener_;
    const zelt::Descriptor server_;
    mutable std::mutex mutex_;
    zelt::Descriptor client_;
    bool ending_ = false;
    std::string overheard_;
    std::atomic<bool> silent_ = false;
    std::jthread thread_;
};

}  // namespace test

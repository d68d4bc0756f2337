#pragma once

#include <poll.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

#include "runtime/core/descriptor.h"
#include "tests/engines/xarn/loopback.h"

namespace test {

/// A path with Ethernet's MTU that loses datagrams, between one client and a server on 127.0.0.1. It has the server's
/// port on another address, because both ends put that port into what AES-GCM authenticates.
class LossyRelay {
public:
    static constexpr char kHost[] = "127.0.0.2";

    LossyRelay(std::uint16_t port, double initial_loss) : loss(initial_loss) {
        const xarn::Address front = address_of(kHost, port);
        const xarn::Address server = address_of("127.0.0.1", port);
        or_throw(bind(front_.get(), &front.any, front.size()));
        or_throw(connect(back_.get(), &server.any, server.size()));
        thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
    }

    std::atomic<double> loss;
    /// Loses all that the client sends and nothing more, as a firewall that drops one direction does.
    std::atomic<bool> one_way = false;
    std::atomic<int> dropped = 0;

private:
    void run(const std::stop_token& stop) {
        constexpr ssize_t kLargest = 1'472;
        std::array<pollfd, 2> watched{{{front_.get(), POLLIN, 0}, {back_.get(), POLLIN, 0}}};
        std::array<char, kLargest + 1> datagram;
        std::mt19937 random;
        const auto passes = [&](ssize_t size, bool from_client) {
            if (size < 0 || size > kLargest)
                return false;
            const bool lost = (from_client && one_way) || std::bernoulli_distribution(loss)(random);
            dropped += lost;
            return !lost;
        };

        xarn::Address client;
        while (!stop.stop_requested()) {
            poll(watched.data(), watched.size(), 20);
            socklen_t length = sizeof client;
            if (const ssize_t size = recvfrom(front_.get(), &datagram, datagram.size(), 0, &client.any, &length);
                passes(size, true))
                send(back_.get(), &datagram, static_cast<std::size_t>(size), 0);
            if (const ssize_t size = recv(back_.get(), &datagram, datagram.size(), 0); passes(size, false))
                sendto(front_.get(), &datagram, static_cast<std::size_t>(size), 0, &client.any, client.size());
        }
    }

    zelt::Descriptor front_{socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    zelt::Descriptor back_{socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    std::jthread thread_;
};

}  // namespace test

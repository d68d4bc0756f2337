#pragma once

#include <cstring>
#include <list>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "engines/xarn/src/protocol/connection.h"

namespace test {

/// The bytes of a test stream at an offset. The period is a prime, so a segment in the wrong place shows.
inline zelt::ByteView stream_bytes(std::uint64_t offset, std::size_t at_most) {
    constexpr std::size_t kPeriod = 100'003;
    static const zelt::Bytes pattern = [] {
        zelt::Bytes bytes(kPeriod);
        std::minstd_rand random;
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random() >> 8);
        return bytes;
    }();
    return zelt::ByteView(pattern).subspan(offset % kPeriod, std::min(at_most, kPeriod - offset % kPeriod));
}

inline bool is_stream(std::uint64_t offset, zelt::ByteView bytes) {
    while (!bytes.empty()) {
        const zelt::ByteView expected = stream_bytes(offset, bytes.size());
        if (std::memcmp(expected.data(), bytes.data(), expected.size()) != 0)
            return false;
        offset += expected.size();
        bytes = bytes.subspan(expected.size());
    }
    return true;
}

/// Connections over one bottleneck, in simulated time.
class Simulation {
public:
    using Connection = xarn::Connection;
    static constexpr std::uint64_t kEndless = xarn::kMaxOffset;

    /// The same in both directions; it may be changed between runs.
    struct Path {
        double bytes_per_second = 100e6 / 8;
        xarn::Duration delay = std::chrono::milliseconds(10);
        xarn::Duration queue = std::chrono::milliseconds(100);  ///< A datagram that would wait longer is dropped.
        xarn::Duration jitter{};
        xarn::Duration tick{1};  ///< The ends wake no more often than this.
        double loss = 0;
        double duplication = 0;
        std::size_t largest_segment = 1'456;
    };

    /// A connection and an application that writes `to_send` bytes and checks what it reads.
    struct End {
        std::optional<Connection> connection;
        std::uint64_t to_send = 0;
        bool reads = true;
        std::uint64_t written = 0;
        std::uint64_t received = 0;
        std::uint64_t send_buffer = 8 << 20;
    };
    struct Flow {
        End client;
        End server;
    };

    explicit Simulation(const Path& initial, unsigned seed = 1) : path(initial), random_(seed) {}

    Flow& add_flow(Connection::Settings settings = {}) {
        Flow& flow = flows_.emplace_back();
        settings.route_ceiling = 1'456;
        const auto session = static_cast<std::uint32_t>(flows_.size());
        flow.client.connection.emplace(Connection::Connect{874}, session, sender(flow.server, upstream_), now_);
        flow.server.connection.emplace(Connection::Accept{0x1234}, session, sender(flow.client, downstream_), now_);
        flow.client.connection->configure(settings);
        flow.server.connection->configure(settings);
        return flow;
    }

    /// False when the time is up first.
    template <class Condition>
    bool run_until(Condition condition, xarn::Duration limit = std::chrono::minutes(10)) {
        for (const xarn::Time end = now_ + limit;;) {
            xarn::Time next = kNever;
            // A flow that always went first would always get the last place in the queue.
            if (flows_.size() > 1 && chance() < 0.5)
                flows_.reverse();
            for (Flow& flow : flows_)
                next = std::min({next, step(flow.client), step(flow.server)});
            if (condition())
                return true;
            if (now_ == end)
                return false;
            if (next <= now_)
                throw std::logic_error("A connection would spin.");
            if (!in_transit_.empty())
                next = std::min(next, in_transit_.begin()->first);
            now_ = std::min(std::max(next, now_ + path.tick), end);
            for (; !in_transit_.empty() && in_transit_.begin()->first <= now_; in_transit_.erase(in_transit_.begin()))
                inject(*in_transit_.begin()->second.first, in_transit_.begin()->second.second);
        }
    }

    void run_for(xarn::Duration time) {
        run_until([] { return false; }, time);
    }

    void inject(End& to, zelt::ByteView datagram) {
        to.connection->receive(xarn::parse_packet(datagram).value(), now_);
    }
    xarn::Time now() const { return now_; }

    Path path;
    int dropped_by_queue = 0;

private:
    static constexpr xarn::Time kNever = xarn::kNever;

    Connection::SendFunction sender(End& to, xarn::Time& busy_until) {
        return [this, &to, &busy_until](zelt::ByteView datagram) {
            constexpr std::size_t kIpAndUdpHeaders = 28;
            if (datagram.size() > xarn::kHeaderSize + path.largest_segment)
                return;
            if (busy_until > now_ + path.queue)
                return void(++dropped_by_queue);
            const std::chrono::duration<double> on_wire(static_cast<double>(datagram.size() + kIpAndUdpHeaders) /
                                                        path.bytes_per_second);
            busy_until = std::max(busy_until, now_) + std::chrono::ceil<xarn::Duration>(on_wire);
            for (int copies = chance() < path.loss ? 0 : chance() < path.duplication ? 2 : 1; copies > 0; --copies)
                in_transit_.emplace(busy_until + path.delay + std::chrono::ceil<xarn::Duration>(path.jitter * chance()),
                                    std::pair(&to, zelt::copy_of(datagram)));
        };
    }

    xarn::Time step(End& end) {
        Connection& connection = *end.connection;
        while (end.written < end.to_send && end.written - connection.released() < end.send_buffer) {
            const zelt::ByteView bytes = stream_bytes(end.written, end.to_send - end.written);
            connection.write(bytes);
            end.written += bytes.size();
        }
        for (std::size_t count = 0; end.reads && (count = connection.read(scratch_)) > 0; end.received += count) {
            if (!is_stream(end.received, zelt::ByteView(scratch_).first(count)))
                throw std::logic_error("The stream is corrupt.");
        }
        connection.poll(now_);
        return connection.deadline();
    }

    double chance() { return static_cast<double>(random_()) / std::mt19937::max(); }

    std::mt19937 random_;
    xarn::Time now_ = xarn::Time() + std::chrono::hours(1);
    xarn::Time upstream_;
    xarn::Time downstream_;
    std::list<Flow> flows_;
    std::multimap<xarn::Time, std::pair<End*, zelt::Bytes>> in_transit_;
    zelt::Bytes scratch_ = zelt::Bytes(65'536);
};

}  // namespace test

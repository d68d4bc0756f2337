#pragma once

#include <functional>
#include <memory>

#include "engines/xarn/src/address.h"
#include "engines/xarn/src/xarn_api.h"
#include "runtime/core/descriptor.h"

namespace xarn {

/// The UDP socket of an instance, which moves datagrams in batches. One thread at a time uses it.
class PacketPort {
public:
    static constexpr std::size_t kBatchSize = 32;

    /// A server binds to the address and a client connects to it.
    PacketPort(const Address& address, InstanceMode mode);
    ~PacketPort();

    int descriptor() const noexcept { return socket_.get(); }
    const Address& local_address() const noexcept { return local_; }
    void close() noexcept { socket_.reset(); }

    /// The datagram leaves with the next `flush`, or when the batch is full. One that the kernel refuses is lost like
    /// any other.
    void send_packet(const Route& route, zelt::ByteView datagram) noexcept;
    void flush() noexcept;

    /// Hands over one batch of what is waiting.
    void receive(const std::function<void(const Route& route, zelt::ByteView datagram)>& handle);
    /// Empties the error queue, and hands over the beginnings of the datagrams that found their port closed.
    void receive_refusals(const std::function<void(zelt::ByteView quoted)>& handle);

private:
    struct Batch;

    zelt::Descriptor socket_;
    Address local_;
    const std::unique_ptr<Batch> outgoing_;
    const std::unique_ptr<Batch> incoming_;
    unsigned queued_ = 0;
};

/// The largest segment that this host's own route to the peer takes.
std::uint32_t route_segment_ceiling(const Address& peer) noexcept;

}  // namespace xarn

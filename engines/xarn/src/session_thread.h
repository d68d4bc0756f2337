#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "engines/xarn/src/link.h"

namespace xarn {

/// One UDP socket, the sockets on it, and the session thread that serves them all. It is never destroyed, and a forked
/// child can use its sockets but not the instance itself.
class Instance {
public:
    /// Starts the instance unless the process has it already.
    static Instance& join(const Address& address, InstanceMode mode, std::uint64_t extension_buffer_size);

    int create_socket();
    int processor();
    void pin(int processor);

private:
    struct Registry;

    Instance(const Address& address, InstanceMode mode, std::uint64_t extension_buffer_size);
    std::unique_lock<std::mutex> lock();

    [[noreturn]] void run();
    Time work(bool has_errors, Time now);
    void dispatch(const Route& route, zelt::ByteView datagram, Time now);
    void answer_connect(const Route& route, const Packet& packet, Time now);
    void make_room_for_handshake();

    bool take_request(const SocketTable::Entry& entry, Time now);
    void connect(const SocketTable::Entry& entry, Time now);
    void listen(const SocketTable::Entry& entry);
    bool retire_if_closed(const SocketTable::Entry& listener);
    Time service_links(Time now);
    void admit(Link& link);
    void offer(Link& link, int handle);
    SocketTable::Entry new_socket();

    std::mutex mutex_;  ///< The session thread holds it except while it sleeps.
    PacketPort port_;
    Doorbell doorbell_;
    const Address server_;
    const Socket::Home home_;
    pthread_t thread_{};
    int processor_ = -1;

    std::vector<SocketTable::Entry> idle_;                   ///< Neither connecting nor listening yet.
    std::map<std::uint16_t, SocketTable::Entry> listeners_;  ///< By logical port.
    std::map<std::uint32_t, Link> links_;                    ///< By session id.
    Time next_housekeeping_;
};

}  // namespace xarn

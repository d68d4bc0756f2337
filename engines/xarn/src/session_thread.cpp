#include "engines/xarn/src/session_thread.h"

#include <poll.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <system_error>

#include "runtime/core/exception.h"

namespace xarn {

using Phase = Socket::Phase;
using zelt::_rt::report_current_exception;

namespace {

constexpr char kSource[] = "xarn::Instance";

constexpr std::size_t kMaxInstances = 256;
constexpr std::size_t kMaxSockets = 1'024;
constexpr std::size_t kMaxHandshakes = 256;
constexpr std::size_t kBacklog = 128;
constexpr Duration kHousekeepingInterval = std::chrono::seconds(1);
constexpr Duration kLongContextWait = std::chrono::milliseconds(10);

using HandleBytes = std::array<std::uint8_t, sizeof(std::uint16_t)>;

void settle(Socket& socket, Phase phase, int error = 0) noexcept {
    socket.error = error;
    socket.phase = phase;
    socket.writable.notify();
}

}  // namespace

/// The instances of this process. A fork waits until their threads are asleep, so that the child inherits no lock held.
struct Instance::Registry {
    static Registry& get() {
        static Registry& registry = *new Registry;
        return registry;
    }

    Registry() {
        SocketTable::get();
        // Session threads log, so a fork must take the logger's lock after theirs: its handlers must be the older.
        zelt::_std::prepare_log_for_fork();
        if (const int error = pthread_atfork([] { get().freeze(); }, [] { get().thaw(); }, [] { get().disown(); }))
            fail(error);
    }

    void freeze() {
        mutex.lock();
        for (Instance* instance : instances)
            instance->mutex_.lock();
        SocketTable::get().process_mutex().lock();
    }

    void thaw() {
        SocketTable::get().process_mutex().unlock();
        for (Instance* instance : instances)
            instance->mutex_.unlock();
        mutex.unlock();
    }

    /// A child that kept the ports open would hide the parent's death from the peers.
    void disown() {
        for (Instance* instance : instances) {
            instance->port_.close();
            instance->doorbell_.close();
        }
        thaw();
    }

    std::mutex mutex;
    std::vector<Instance*> instances;
};

Instance& Instance::join(const Address& address, InstanceMode mode, std::uint64_t extension_buffer_size) {
    Registry& registry = Registry::get();
    const std::lock_guard lock(registry.mutex);
    for (Instance* known : registry.instances) {
        if (known->home_.process == getpid() && known->home_.mode == mode && known->server_ == address)
            return *known;
    }
    if (registry.instances.size() == kMaxInstances)
        fail(EMFILE);
    registry.instances.reserve(kMaxInstances);

    std::unique_ptr<Instance> instance(new Instance(address, mode, extension_buffer_size));
    xarn_log_verbose("Instance for %s starts on %s.", instance->server_.text().c_str(),
                     instance->port_.local_address().text().c_str());
    std::thread thread = start_thread("xarn_session", [self = instance.get()] { self->run(); });
    instance->thread_ = thread.native_handle();
    thread.detach();
    return *registry.instances.emplace_back(instance.release());
}

Instance::Instance(const Address& address, InstanceMode mode, std::uint64_t extension_buffer_size)
    : port_(address, mode),
      server_(mode == InstanceMode::kServer ? port_.local_address() : address),
      home_{.process = getpid(),
            .doorbell = doorbell_.address(),
            .mode = mode,
            .udp_port = server_.port(),
            .buffer_ceiling = SharedRing::kCapacity + std::min(extension_buffer_size, kMaxOffset / 2)} {}

std::unique_lock<std::mutex> Instance::lock() {
    if (home_.process != getpid())
        fail(EINVAL);
    return std::unique_lock(mutex_);
}

int Instance::create_socket() {
    const auto held = lock();
    idle_.reserve(idle_.size() + 1);
    return idle_.emplace_back(new_socket()).handle;
}

SocketTable::Entry Instance::new_socket() {
    const auto linked = std::ranges::count_if(links_, [](const auto& entry) { return entry.second.has_socket(); });
    if (idle_.size() + listeners_.size() + static_cast<std::size_t>(linked) >= kMaxSockets)
        fail(EMFILE);
    return SocketTable::get().create(home_);
}

int Instance::processor() {
    const auto held = lock();
    return processor_;
}

void Instance::pin(int processor) {
    const auto held = lock();
    if (processor < 0 || processor >= CPU_SETSIZE)
        fail(EINVAL);
    cpu_set_t processors;
    CPU_ZERO(&processors);
    CPU_SET(static_cast<std::size_t>(processor), &processors);
    if (const int error = pthread_setaffinity_np(thread_, sizeof processors, &processors))
        fail(error);
    processor_ = processor;
}

void Instance::run() {
    std::array<pollfd, 2> watched{{{port_.descriptor(), POLLIN, 0}, {doorbell_.descriptor(), POLLIN, 0}}};
    const auto& [udp, bell] = watched;
    for (Time deadline = kNever;;) {
        const Time before = Clock::now();
        deadline = std::max(deadline, before);
        const timespec timeout = to_timespec(deadline - before);
        ppoll(watched.data(), watched.size(), deadline == kNever ? nullptr : &timeout, nullptr);

        const std::lock_guard held(mutex_);
        const Time now = Clock::now();
        if (bell.revents != 0)
            doorbell_.silence();
        if (now - deadline > kLongContextWait) {
            for (auto& [session, link] : links_)
                link.count_long_wait();
        }
        try {
            deadline = work((udp.revents & POLLERR) != 0, now);
        } catch (...) {
            report_current_exception(kSource);
            deadline = now + kLongContextWait;
        }
    }
}

/// Returns when there is more to do, unless a datagram or the doorbell comes first.
Time Instance::work(bool has_errors, Time now) {
    if (has_errors) {
        port_.receive_refusals([&](zelt::ByteView quoted) {
            const std::optional<Header> header = parse_header(quoted);
            if (const auto link = header ? links_.find(header->session) : links_.end(); link != links_.end())
                link->second.on_unreachable(now);
        });
    }
    port_.receive([&](const Route& route, zelt::ByteView datagram) { dispatch(route, datagram, now); });

    std::erase_if(idle_, [&](const SocketTable::Entry& entry) { return take_request(entry, now); });
    std::erase_if(listeners_, [&](const auto& listener) { return retire_if_closed(listener.second); });
    const Time deadline = service_links(Clock::now());
    port_.flush();
    return deadline;
}

void Instance::dispatch(const Route& route, zelt::ByteView datagram, Time now) {
    const std::optional<Packet> packet = parse_packet(datagram);
    if (!packet)
        return;
    if (const auto known = links_.find(packet->session); known != links_.end()) {
        Link& link = known->second;
        // The kernel has checked the sender of what a client's socket receives.
        if (home_.mode == InstanceMode::kClient || link.route().peer == route.peer)
            link.receive(*packet, now);
    } else if (packet->type == PacketType::kConnect && home_.mode == InstanceMode::kServer) {
        answer_connect(route, *packet, now);
    }
}

void Instance::answer_connect(const Route& route, const Packet& packet, Time now) {
    const auto listener = listeners_.find(static_cast<std::uint16_t>(packet.sequence));
    if (listener == listeners_.end())
        return send_reset(port_, route, packet.session);
    const Socket& socket = *listener->second.socket;
    // The client will ask again.
    if (socket.incoming.size() >= kBacklog * sizeof(HandleBytes))
        return;
    make_room_for_handshake();
    links_.try_emplace(packet.session, port_, route, packet.session, socket, now).first->second.receive(packet, now);
}

/// Handshakes from forged addresses never finish, so the oldest gives way.
void Instance::make_room_for_handshake() {
    std::size_t count = 0;
    auto oldest = links_.end();
    for (auto link = links_.begin(); link != links_.end(); ++link) {
        if (link->second.has_socket() || link->second.is_established())
            continue;
        if (count++ == 0 || link->second.created_at() < oldest->second.created_at())
            oldest = link;
    }
    if (count >= kMaxHandshakes)
        links_.erase(oldest);
}

/// True when the socket is no longer idle.
bool Instance::take_request(const SocketTable::Entry& entry, Time now) {
    Socket& socket = *entry.socket;
    socket.wants_attention = false;
    try {
        switch (socket.phase) {
        case Phase::kConnectRequested: connect(entry, now); return true;
        case Phase::kListenRequested: listen(entry); return true;
        default: break;
        }
    } catch (const std::system_error& error) {
        settle(socket, Phase::kFailed, error.code().value());
    } catch (const std::bad_alloc&) {
        settle(socket, Phase::kFailed, ENOMEM);
    }
    if (!socket.released)
        return false;
    SocketTable::get().remove(entry);
    return true;
}

void Instance::connect(const SocketTable::Entry& entry, Time now) {
    std::uint32_t session = 0;
    do
        session = static_cast<std::uint32_t>(random_number());
    while (links_.contains(session));
    links_.try_emplace(session, port_, Route{port_.local_address(), server_}, session, entry, now);
}

void Instance::listen(const SocketTable::Entry& entry) {
    if (!listeners_.try_emplace(entry.socket->names.local.port(), entry).second)
        fail(EADDRINUSE);
    settle(*entry.socket, Phase::kListening);
}

/// Frees the logical port, and closes the connections that were never accepted.
bool Instance::retire_if_closed(const SocketTable::Entry& listener) {
    Socket& socket = *listener.socket;
    socket.wants_attention = false;
    if (!socket.released)
        return false;
    for (HandleBytes handle; socket.incoming.take(handle) != 0;)
        SocketTable::get().find(std::bit_cast<std::uint16_t>(handle))->release();
    SocketTable::get().remove(listener);
    settle(socket, Phase::kFailed);
    return true;
}

Time Instance::service_links(Time now) {
    if (now >= next_housekeeping_) {
        next_housekeeping_ = now + kHousekeepingInterval;
        for (auto& [session, link] : links_)
            link.check_adopter();
    }
    std::erase_if(links_, [now](const auto& entry) { return entry.second.is_over(now); });

    Time deadline = links_.empty() ? kNever : next_housekeeping_;
    for (auto& [session, link] : links_) {
        if (link.is_established() && !link.has_socket())
            admit(link);
        if (link.is_due(now))
            link.service(now);
        if (const std::optional<int> handle = link.take_handle_to_offer())
            offer(link, *handle);
        deadline = std::min(deadline, link.deadline());
    }
    return deadline;
}

void Instance::admit(Link& link) {
    const auto listener = listeners_.find(link.logical_port());
    if (listener == listeners_.end())
        return link.refuse();
    try {
        SocketTable::Entry entry = new_socket();
        entry.socket->options.copy_from(listener->second.socket->options);
        link.attach(std::move(entry));
    } catch (const std::system_error& error) {
        xarn_log_verbose("No socket for %s (errno=%d).", link.route().peer.text().c_str(), error.code().value());
        link.refuse();
    }
}

void Instance::offer(Link& link, int handle) {
    const auto listener = listeners_.find(link.logical_port());
    if (listener == listeners_.end())
        return link.refuse();
    Socket& socket = *listener->second.socket;
    socket.incoming.put(std::bit_cast<HandleBytes>(static_cast<std::uint16_t>(handle)));
    socket.readable.notify();
}

}  // namespace xarn

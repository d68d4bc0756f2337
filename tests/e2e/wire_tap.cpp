/*
 * Relays one connection between a client and a server message by message, so that a test can read,
 * change, return or stop what passes. A background thread accepts the client and connects to the
 * server, then two pumps run, one for each direction. Each pump decodes a message, hands it to the
 * test's callback under the mutex and sends the resulting bytes. The mutex also guards the record
 * of the traffic and the handover to the destructor.
 */
#include "tests/e2e/wire_tap.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <system_error>

#include "protocol/messages/message_factory.h"
#include "tests/support/memory_filter.h"

namespace test {
namespace {

namespace msg = _kiv::proto::msg;

/// Reads from a socket, and keeps what it has read.
struct Recorder : MemoryFilter {
    explicit Recorder(int from) : socket(from) {}

    std::size_t read(zelt::MutableByteView buffer, msg::filter::ReadPosition) override {
        // MSG_WAITALL waits for the full length, so a smaller count means that the connection
        // ended or failed.
        const ssize_t result = buffer.empty() ? 0 : recv(socket, buffer.data(), buffer.size(), MSG_WAITALL);
        const auto count = static_cast<std::size_t>(std::max<ssize_t>(result, 0));
        write(buffer.first(count));
        return count;
    }

    int socket;
};

zelt::Descriptor new_socket() {
    zelt::Descriptor made(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    setsockopt(made.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(made.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return made;
}

// `bind` and `connect` take the same arguments, so one function serves both. On false, errno still
// holds the reason.
bool attach(decltype(connect) call, const zelt::Descriptor& socket, const char* host, std::uint16_t port) {
    const sockaddr_in address{AF_INET, htons(port), {inet_addr(host)}, {}};
    return call(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

std::string bytes_on_the_wire(msg::KivpMessage& message) {
    MemoryFilter wire;
    message.prepare();
    message.write(wire);
    return std::string(zelt::text_of(wire.bytes));
}

// The pump sends `bytes`, not `message`, so a change to the message has no effect until this is
// called.
void Passage::rewrite() {
    bytes = bytes_on_the_wire(*message);
}

WireTap::WireTap(std::uint16_t port, Tamper tamper)
    : tamper_(std::move(tamper)), listener_(new_socket()), server_(new_socket()) {
    if (!attach(bind, listener_, kAddress, port) || listen(listener_.get(), 1) != 0)
        throw std::system_error(errno, std::generic_category());
    // The socket already listens here, so a client can connect as soon as the constructor returns.
    thread_ = std::jthread([this, port] { serve(port); });
}

WireTap::~WireTap() {
    // Under the lock, `serve` has either stored its connection, which `cut` then ends, or will see
    // `ending_` and leave. The lock is released before `thread_`, the last member, is joined, so
    // the pumps can still take it and finish.
    const std::lock_guard lock(mutex_);
    ending_ = true;
    shutdown(listener_.get(), SHUT_RDWR);
    cut();
}

std::string WireTap::overheard() const {
    const std::lock_guard lock(mutex_);
    return overheard_;
}

void WireTap::serve(std::uint16_t port) {
    zelt::Descriptor client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    {
        const std::lock_guard lock(mutex_);
        if (ending_ || !attach(connect, server_, "127.0.0.1", port))
            return;
        client_ = std::move(client);
    }
    // Joined when `serve` returns, so the thread lasts until both directions have ended.
    const std::jthread upstream([this] { pump(Direction::kToServer, client_.get(), server_.get()); });
    pump(Direction::kToClient, server_.get(), client_.get());
}

void WireTap::pump(Direction direction, int from, int to) {
    try {
        for (int number = 0;; ++number) {
            Recorder recorder(from);
            msg::KivpMessageHeader header;
            if (!header.read(recorder))
                break;
            // Braces evaluate from left to right, so the recorder is read after the message has
            // gone through it and holds header and body.
            Passage passage{direction, number, msg::read_message(header, recorder),
                            std::string(zelt::text_of(recorder.bytes))};

            std::unique_lock lock(mutex_);
            overheard_ += passage.bytes;
            // Messages are still read and recorded, but no longer shown to the callback or sent
            // on.
            if (silent_)
                continue;
            tamper_(passage);
            silent_ = passage.then == Passage::Then::kFallSilent;
            // Released before the send, which may block and would otherwise hold up the other
            // direction. The message that asks for silence or a cut is itself still sent.
            lock.unlock();

            const int receiver = passage.then == Passage::Then::kTurnBack ? from : to;
            send(receiver, passage.bytes.data(), passage.bytes.size(), MSG_NOSIGNAL);
            if (passage.then == Passage::Then::kCut)
                return cut();
        }
    } catch (const zelt::_rt::ZeltException&) {
        // One end has gone in mid-message.
    }
    // Passes on the end of this direction and leaves the other one open. After a silence neither
    // side may notice an end.
    if (!silent_)
        shutdown(to, SHUT_WR);
}

void WireTap::cut() const {
    // Shut down but not closed, so the descriptors stay valid for the other pump, whose read then
    // returns.
    shutdown(client_.get(), SHUT_RDWR);
    shutdown(server_.get(), SHUT_RDWR);
}

}  // namespace test

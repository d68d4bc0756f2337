/*
 * Extends a chat between a client and a server session with secondary channels over loopback TCP.
 * A successful negotiate registers the server's session, through which bind requests read by the
 * serving threads reach it. Each connection is served by its own thread, whose future tells how
 * the binding went. start then sets both sides talking, and expect_ordered_flood checks that lines
 * sent over the bonded channels arrive complete and in order.
 */
#pragma once

#include <list>
#include <map>

#include "protocol/session/channel/channel.h"
#include "protocol/session/secondary/binding.h"
#include "protocol/session/secondary/connector.h"
#include "runtime/core/scope_exit.h"
#include "tests/protocol/session/whole/fixture.h"
#include "tests/support/listening_socket.h"
#include "tests/support/thrown.h"

namespace test {

using EndPoint = _kiv::transport::KivtTxCtrlEndPoint;

/// Knows nothing but TCP on the loopback interface.
struct LoopbackConnector final : ChannelConnector {
    // The descriptor holds the socket until release passes it to the end point, so a failed
    // connect leaves the caller nothing to close.
    static std::unique_ptr<EndPoint> connect(std::uint16_t port) {
        zelt::Descriptor descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
        if (::connect(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw KivpException("test", reason::kConnectFailed);
        return EndPoint::create_tcp(descriptor.release());
    }

    std::unique_ptr<EndPoint> connect(const ChannelRoute& route, const ConnectionSettings&,
                                      const ClientInteraction&) const override {
        // The port is the one part of the route that counts. The host and the settings are
        // ignored.
        return connect(route.port);
    }
};

/// Lets connections bind, and notes what becomes of the server's channels.
struct BindingHandler final : KivpSessionChannelDefaultHandler {
    bool can_bind_transport(const Channel&, const Address&) override { return allows; }
    void on_transport_bound(const Channel& channel, const Address&) override { socket = channel.get_tcp_socket(); }
    void on_joined(const Channel& channel) override {
        // A channel may have no end point left when it is joined, and is then noted with zero
        // bytes.
        bytes[channel.get_channel_id()] = channel.get_end_point() ? channel.get_end_point()->get_rx_bytes() : 0;
    }

    bool allows = true;
    /// Of the channel that was bound last.
    std::atomic<int> socket = -1;
    /// Received, by channel.
    std::map<int, std::uint64_t> bytes;
};

/// The least that the registry needs of a session's owner.
struct SessionOwner : RegisteredEndPoint {
    // The value of holders while the lock is held exclusively. Zero means free, and a positive
    // value counts the shared holders.
    static constexpr int kExclusive = -1;

    const KivpSessionIdentifier* get_session_identifier() const override { return session->get_session_identifier(); }
    void add_secondary_channel(const BindRequest& request) override { session->bind_secondary(request); }
    bool servreg_trylock_shared() override { return holders != kExclusive && ++holders != 0; }
    void servreg_unlock_shared() override { --holders; }
    bool servreg_trylock_ex() override { return holders == 0 && holders.exchange(kExclusive) == 0; }
    void servreg_unlock_ex() override { holders = 0; }

    // Null until negotiate succeeds. The methods above use it unchecked, so the owner may be
    // registered only once it is set, and the destructor takes it as the sign that there is
    // something to unregister.
    KivpSession* session = nullptr;
    std::atomic<int> holders = 0;
};

/// A chat whose server offers the secondary channels that the test adds.
struct BondedChat : Chat {
    static constexpr std::uint32_t kWindow = 128;

    BondedChat() {
        client.properties->set_app_type(1);
        client.properties->set_remote_host("127.0.0.1");
        client.properties->set_wait_for_secondaries(true);
        server.properties->add_sch_service_properties({.mcd = 1});
        interaction.connector = &connector;
        auto handler = std::make_unique<BindingHandler>();
        // The base takes ownership on the next line, so this pointer is kept for the tests to
        // reach the handler.
        channels = handler.get();
        server_channel_handler = std::move(handler);
    }

    ~BondedChat() {
        // The listener stops first, because a serving thread may still be waiting in accept and
        // the next line waits for such threads.
        listener.stop();
        // Dropping the last future of an async task blocks until its thread ends. After this the
        // serving threads no longer use the sessions, unless a test still holds a copy of a
        // future.
        accepted.clear();
        if (owner.session)
            KivpSession::unreg_ep(owner);
        // Comes last, since the registry and the serving threads reach the server's session
        // through the owner.
        destroy_sessions();
    }

    void offer_tcp(std::uint16_t count) {
        server.properties->add_sch_service_properties({count, {.port = listener.port, .tcp = true}});
    }

    /// Makes the session known to the accepting threads, too.
    testing::AssertionResult negotiate() {
        const testing::AssertionResult established = Chat::negotiate();
        if (established) {
            // Set before registration, as a serving thread may call the owner as soon as the
            // registry knows it.
            owner.session = server.session.get();
            KivpSession::reg_ep(owner);
        }
        return established;
    }

    /// Has a thread of its own serve the connection that `accept` gives. The outcome is that of the binding.
    std::shared_future<Reason> serve(std::function<std::unique_ptr<EndPoint>()> accept) {
        // The function is captured by value because the thread outlives this call. The list keeps
        // a future too, so a caller may drop the returned one without blocking here.
        return accepted.emplace_back(std::async(std::launch::async, [this, accept] {
            std::unique_ptr<EndPoint> end_point = accept();
            // Taken before the end point is moved into the session, as the guard below still needs
            // it.
            EndPoint& transport = *end_point;
            ChatOperation operation;
            ChatInterceptor interceptor(operation);
            const auto serving =
                KivpServerSession::create(std::move(end_point), KivpSessionChannelDefaultHandler::create(),
                                          std::make_unique<Properties>(), interceptor, {login});
            serving->set_transport_timeout(timeout_seconds);
            // Once bound, the connection carries a channel of the primary session, and closing it
            // here would cut that channel. Otherwise it is closed, so that the peer does not wait.
            // The guard is declared after the session and therefore runs while the session still
            // exists.
            const zelt::ScopeExit close([&] {
                if (!serving->is_bound_as_secondary())
                    transport.close();
            });
            // A binding ends accept with an exception even when it succeeds, so the outcome is
            // read from the exception's reason.
            return thrown_by<KivpSecondaryChannelBoundException>([&] { serving->accept(&operation); }).get_reason();
        }));
    }

    std::shared_future<Reason> serve_tcp() {
        return serve([this] { return EndPoint::create_tcp(listener.accept().release()); });
    }

    /// When the threads that serve its channels are waiting.
    void start() {
        // The client is set going before the wait, which blocks this thread, and the server begins
        // to talk only after it.
        Chat::start(*client.session, client_op);
        server.session->wait_for_secondary_binding();
        Chat::start(*server.session, server_op);
    }

    /// Thousands of lines each way, which begin with both windows full and go on across the wrap of the numbers.
    void expect_ordered_flood() {
        constexpr std::uint32_t kLines = 3'000;
        std::vector<std::string> lines;
        for (std::uint32_t i = 0; i < kLines; ++i)
            lines.push_back(std::to_string(i) + std::string(i * i % 701, '.'));

        std::promise<void> listen;
        const std::shared_future<void> listening = listen.get_future().share();
        const auto drivers = {&client_op->driver, &server_op->driver};
        for (KivpSessionHandler* side : {client_interceptor.handler, server_interceptor.handler}) {
            side->get_properties().set_chbond_outbound_capacity(1);
            side->get_bonding_filter()->set_block_size(1);
            // The numbers start 1,500 below the largest 32-bit value, so they wrap to zero while
            // the flood is under way.
            side->get_bonding_filter()->set_first_sequence(UINT32_MAX - kLines / 2);
        }
        for (ChatDriver* driver : drivers) {
            // Nobody hears a line until the promise is kept, so the lines pile up and fill the
            // window in both directions. This has to be in place before start.
            driver->before_hearing = [listening] { listening.wait(); };
            driver->say(lines);
        }
        start();

        const auto taken = [&](const ChatDriver* driver) { return kLines - driver->count_unsaid(); };
        // Between 121 and 130 of the 3,000 lines may have been taken while nobody listens. Fewer
        // would mean that the window never filled, and more that it does not hold the sender back.
        for (const ChatDriver* driver : drivers) {
            // NOPs have their share of the window. Beyond it, one line is being heard and one is held back.
            EXPECT_TRUE(eventually([&] { return taken(driver) > kWindow - 8; }));
            EXPECT_LE(taken(driver), kWindow + 2);
        }
        listen.set_value();
        ASSERT_TRUE(finish()) << log.text();

        // Compared as a plain condition, so a failure does not print thousands of lines.
        for (const ChatDriver* driver : drivers)
            EXPECT_TRUE(driver->heard() == lines);
        EXPECT_EQ(client.session->get_reason(), reason::kNone) << log.text();
        EXPECT_EQ(server.session->get_reason(), reason::kNone) << log.text();
    }

    ListeningSocket listener;
    LoopbackConnector connector;
    BindingHandler* channels = nullptr;
    SessionOwner owner;
    std::list<std::shared_future<Reason>> accepted;
};

}  // namespace test

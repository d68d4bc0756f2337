#pragma once

#include <gmock/gmock.h>

#include "tests/protocol/session/whole/chat.h"
#include "tests/protocol/session/whole/relay.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/session_pair.h"

namespace test {

namespace cipher_id = msg::_struct::body::cipher_id;
namespace digest_id = msg::_struct::body::digest_id;
using msg::_struct::body::CipherFlags;
using msg::_struct::body::CompressorFields;

inline constexpr char kTopic[] = "/a/path/that/is/nobody's/business";

inline void ask_for_compression(KivpSessionProperties& properties) {
    constexpr std::uint16_t kDefaultLevel = 1;
    properties.set_compress_alg_offer(CompressorFields::kDeflate);
    properties.add_compress_levels_offer(kDefaultLevel);
    properties.add_compress_flags_offer(CompressorFields::kCompressHeader | CompressorFields::kCompressContent);
}

/// A client and a server that chat, through a relay when the test has set one up.
struct Chat : SessionPair {
    ~Chat() { destroy_sessions(); }

    void offer(std::initializer_list<std::uint8_t> by_client, std::initializer_list<std::uint8_t> by_server) {
        for (const std::uint8_t id : by_client)
            client.properties->add_cipher(id);
        for (const std::uint8_t id : by_server)
            server.properties->add_cipher(id);
    }

    void tamper(Relay::Tamper to_server = {}, Relay::Tamper to_client = {}) {
        relay.emplace(std::move(to_server), std::move(to_client));
    }

    /// Whether both sides are established.
    testing::AssertionResult negotiate() {
        const Application on_client{client_interceptor, *client_op};
        const Application on_server{server_interceptor, *server_op};
        if (relay)
            SessionPair::negotiate(on_client, on_server, relay->take_client_end(), relay->server_end());
        else
            SessionPair::negotiate(on_client, on_server);
        return testing::AssertionResult(client.session && server.session)
               << client.failure_text << " / " << server.failure_text;
    }

    void start() {
        start(*client.session, client_op);
        start(*server.session, server_op);
    }

    /// Lets both say what is left and ends the session as an end point does. Whether both exchanged their FINs.
    bool finish() {
        client_op->driver.finish();
        server_op->driver.finish();
        return end();
    }

    /// The same for a session that is ending by itself.
    bool end() {
        auto serving = std::async(std::launch::async, [this] { return end(*server.session, *server_op, false); });
        const bool completed = end(*client.session, *client_op, true);
        return serving.get() && completed;
    }

    static void start(KivpSession& session, const std::shared_ptr<ChatOperation>& operation) {
        session.await_op_acceptance(operation);
        operation->load_driver(operation->driver);
        session.start();
    }

    static bool end(KivpSession& session, ChatOperation& operation, bool is_client) {
        const bool completed = session.wait_for_op_completion(operation);
        session.unreg_op(operation);
        session.shutdown(is_client, {.in_error = !completed});
        session.join();
        return completed;
    }

    CapturedLog log;
    std::shared_ptr<ChatOperation> client_op = std::make_shared<ChatOperation>(kTopic);
    std::shared_ptr<ChatOperation> server_op = std::make_shared<ChatOperation>();
    ChatInterceptor client_interceptor{*client_op};
    ChatInterceptor server_interceptor{*server_op};
    std::optional<Relay> relay;
};

/// Changes the message of one number, and passes all on.
template <class Message, class Change>
Relay::Tamper changing(int wanted, Change change) {
    return [=](Relay::Message message, int number) {
        if (number == wanted)
            change(msg::message_cast<Message>(*message));
        return std::vector{message};
    };
}

/// Sends another message in place of the one of that number.
inline Relay::Tamper replacing(int wanted, Relay::Message forged) {
    return [=](Relay::Message message, int number) { return std::vector{number == wanted ? forged : message}; };
}

}  // namespace test

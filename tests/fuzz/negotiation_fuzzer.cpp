// All that a client sends to the server of a remove before it has logged in. The first byte says whether the target
// adds a key exchange to the HELLO and encrypts what follows it.

#include <algorithm>

#include "auth/key_exchange/key_exchange_handler.h"
#include "auth/key_exchange/protected_key_manager.h"
#include "crypto/key/key_factory.h"
#include "operation/driver/algorithm_names.h"
#include "operation/remove/node/end_point.h"
#include "operation/remove/session/operation_handler.h"
#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/messages/message_factory.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/request.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/secondary/binding.h"
#include "protocol/session/server_session.h"
#include "tests/auth/credentials.h"
#include "tests/fuzz/envelopes.h"
#include "tests/fuzz/server.h"
#include "tools/serve/authenticator.h"
#include "transport/socket/socket_wrapper.h"
#include "transport/statistics/tcp_statistics.h"
#include "transport/tx_ctrl_end_point.h"

namespace fuzz {
namespace {

using namespace _kiv::proto;
using namespace _kiv::transport;
using _kiv::driver::encoding_to_code_page;
using Credentials = security::KivpServerSessionServerCertHandler;
namespace body = msg::_struct::body;

// The other bits of the first byte are ignored.
constexpr unsigned kWithKeys = 0x01;
// The envelope made by secured uses this cipher and the digest below without waiting for the
// server's choice, so server_properties has to offer both and the HELLO has to ask for them.
constexpr std::uint8_t kCipher = body::cipher_id::kAes256CtrHmac;
constexpr std::uint8_t kDigest = body::digest_id::kSha256;

/// A client that has said all that it has to say, and counts the server's messages.
class RecordedClient final : public _kiv::ipc::RefusesTransfer<"fuzz::RecordedClient", SocketWrapper> {
public:
    // Static because the backend's functions are plain pointers that get a descriptor and no
    // object. Hence there can be only one client at a time.
    static inline ByteView unsent;
    // Outlives the client, so that expect_refusal can read it when the session is gone.
    static inline int messages_heard = 0;

    // Starts both statics afresh for each session. The bytes are not copied and must outlive the
    // session.
    explicit RecordedClient(ByteView bytes) : RefusesTransfer(kBackend, 0) {
        unsent = bytes;
        messages_heard = 0;
    }

    bool bound_to_port(std::uint16_t, std::uint16_t) const override { return true; }
    std::uint16_t get_server_port(bool) const override { return 1; }
    ConnectionTexts get_connection_texts() const override { return {}; }
    TransportCounters& statistics() const noexcept override { return statistics_; }

private:
    static ssize_t hear(int, ByteView bytes) {
        // Counts calls, which equals messages as long as the server sends each message with a
        // single call. Reporting all bytes as sent leaves it nothing to repeat.
        ++messages_heard;
        return std::ssize(bytes);
    }
    static ssize_t say(int, zelt::MutableByteView buffer) {
        // Hands out what fits. With 10 bytes left and room for 4, the calls return 4, 4, 2 and
        // then 0, which on a stream socket means that the peer has closed.
        const ByteView part = unsent.first(std::min(unsent.size(), buffer.size()));
        std::ranges::copy(part, buffer.begin());
        unsent = unsent.subspan(part.size());
        return std::ssize(part);
    }
    static int succeed(int) { return 0; }
    static int set_wait(int, std::chrono::microseconds) { return 0; }

    static constexpr SocketBackend kBackend{
        .kind = TransportKind::kTcp,
        .source = "fuzz::RecordedClient",
        .noun = "socket",
        .unbound_at_send = "",
        .unbound_at_receive = "",
        .receive_error = "",
        .send = hear,
        .receive = say,
        .shutdown = succeed,
        .close = succeed,
        .set_send_timeout = set_wait,
        .set_receive_timeout = set_wait,
        .round_trip_time = tcp_round_trip_time,
    };

    TransportRecorder& recorder() const noexcept override { return recorder_; }

    // Mutable since the const accessors give out references that can be written through. It stands
    // before the recorder, which is built on it.
    mutable KivtSocketUtilStatistics statistics_;
    mutable KivtSocketUtilStatisticsRecorder recorder_{statistics_};
};

/// Made once for all sessions: a key pair takes as long as hundreds of negotiations.
struct Keys {
    // Runs when the members below are complete: the client's master key is made against the public
    // key of of_server, so both must belong to the same object.
    Keys() {
        of_client.generate_master_key(
            zelt::security::key::_factory::ZeltX509PublicKey(of_server.get_session_public_key(), "RSA"));
    }

    // Declared first so that the server is up before the credentials below are made.
    const Server& started = server();
    const Credentials of_server{/*enabled=*/true, {}};
    security::KivpProtectedKeyManager of_client;
};

Keys& keys() {
    static Keys made;
    return made;
}

/// The HELLO with a key exchange, and the rest in an envelope.
Bytes secured(ByteView plain) {
    test::MemoryFilter stream(copy_of(plain));
    msg::KivpMessageHeader header;
    // Without a HELLO in front there is nothing to add keys to, and the session gets an empty
    // stream.
    if (!header.read(stream) || !header.is_hello())
        return {};
    const auto hello = message_cast<msg::KivpHelloMessage>(read_message(header, stream));

    test::ScriptedProperties client;
    // Puts the request into the HELLO and leaves the agreed key in client.exchanged_key. It must
    // therefore come before the HELLO is encoded and the rest encrypted.
    security::KivpKeyExchangeHandler::create(client, keys().of_client, nullptr, nullptr)
        ->put_key_exchange_request(*hello);
    Bytes wire = encode(*hello);
    // Whatever the reader left after the HELLO goes into one envelope: of 100 bytes with a HELLO
    // of 60, the last 40.
    zelt::append(wire, encrypt(plain.last(stream.unread()), {kCipher, client.exchanged_key, kDigest}));
    return wire;
}

std::unique_ptr<KivpSessionProperties> server_properties() {
    // Made anew for each session, which takes ownership of it.
    auto properties = std::make_unique<KivpSessionProperties>();
    for (const char* encoding : {"UTF8", "UTF16", "UTF32", "US-ASCII"})
        properties->add_encoding(encoding_to_code_page(encoding));
    for (const std::uint8_t digest : {kDigest, body::digest_id::kMd5, body::digest_id::kXxh3})
        properties->add_digest_alg(digest);
    // kPlain has to be among them for the seed that offers no other cipher and brings no keys.
    for (const std::uint8_t cipher : {kCipher, body::cipher_id::kAes128Gcm, body::cipher_id::kPlain})
        properties->add_cipher(cipher);
    properties->set_server_cert_option(true);
    properties->set_curdir(server().settings.root);
    return properties;
}

/// True when the refusal comes at the last step: that of the login, or of a secondary channel's binding.
bool expect_refusal(ByteView wire) {
    _kiv::serve::Authenticator authenticator(server().settings, {});
    // Called back by accept, which hands over the properties and its interceptor. The credentials
    // are copied from the shared ones, so no key pair is made here.
    const auto open_session = [&](std::unique_ptr<KivpSessionProperties> properties, auto& interceptor) {
        return KivpServerSession::create(std::make_unique<KivtTxCtrlEndPoint>(std::make_unique<RecordedClient>(wire)),
                                         KivpSessionChannelDefaultHandler::create(), std::move(properties), interceptor,
                                         {authenticator, std::make_unique<Credentials>(keys().of_server)});
    };
    try {
        _kiv::node::KivnEndPointRemove::accept({}, server_properties(), open_session);
    } catch (const zelt::_rt::ZeltException& refusal) {
        // The count shows how far the session got: with fewer messages, the refusal came before
        // the login was answered. A secondary channel is known by the cause of its refusal
        // instead.
        constexpr int kWelcomeAndBothResponses = 3;
        return RecordedClient::messages_heard == kWelcomeAndBothResponses ||
               dynamic_cast<const KivpSecondaryChannelBoundException*>(&refusal.get_cause());
    }
    // Reached only if a session was opened without the right password, which is a fault. The call
    // aborts, so the return after it just satisfies the compiler.
    require(false, "only the user gets in");
    return false;
}

Bytes hello_offering(std::uint8_t cipher) {
    const auto hello = msg::KivpHelloMessage::create(msg::MessageLevel::kSession);
    hello->set_application_type(_kiv::driver::remove::kRemoveType);
    // Names the server's real user, so that it is the password in the request that fails and not
    // the name.
    hello->set_challenge_response(msg::ChallengeKind::kOne, {}, bytes_of(server().settings.user));
    hello->add_encoding(encoding_to_code_page("UTF8"));
    hello->add_cipher_transformation(cipher);
    hello->add_cipher_flags(body::CipherFlags::kEncryptHeader | body::CipherFlags::kEncryptContent);
    hello->add_digest_algorithm(kDigest);
    hello->set_compressor_spec(0x80, 1);
    hello->set_lowest_version(0x10);
    hello->set_no_app_io_values(10, 20);
    hello->set_attribute_flags(0xF0);
    hello->set_attribute_string(bytes_of("attribute"));
    // Closes the attribute whose values, flags and string are set above, so those calls have to
    // come first.
    hello->append_application_attribute();
    hello->set_modifier_command(1);
    hello->set_modifier_name(bytes_of("LANG"));
    hello->set_modifier_value(bytes_of("C"));
    // As with the attribute, the command, name and value must be set before this.
    hello->append_modifier();
    return encode(*hello);
}

Bytes hello_of_secondary_channel() {
    // Stands alone as a seed, with no request after it: the session it names does not exist, so
    // the binding is where it is refused.
    const auto hello = msg::KivpHelloMessage::create(msg::MessageLevel::kSession);
    hello->set_secondary_channel_value(1);
    hello->set_secondary_channel_data1(bytes_of("the identifier of some session.."));
    hello->set_secondary_channel_data2(bytes_of("encrypted"));
    hello->set_secondary_channel_data3(bytes_of("mac"));
    return encode(*hello);
}

Bytes request_with_wrong_password() {
    constexpr std::uint8_t kToken[] = {1, 1, 0, 0x40, 0, 5, 'g', 'u', 'e', 's', 's'};
    const auto request = msg::KivpRequestMessage::create(msg::MessageLevel::kSession);
    request->set_challenge_response(msg::ChallengeKind::kTwo, kToken);
    request->set_operation_options(1);
    request->add_destination_list_path(bytes_of("one"));
    request->add_destination_list_path(bytes_of("two"));
    // Marks the list as complete, so that the request needs no further message.
    request->add_destination_list_flags(msg::KivpRequestMessage::kLastTargets);
    return encode(*request);
}

}  // namespace

bool take(ByteView input) {
    const ByteView rest = input.subspan(1);
    // The bytes are a temporary that lives until expect_refusal returns, which is long enough for
    // the client that only views them.
    return expect_refusal(input.front() & kWithKeys ? secured(rest) : copy_of(rest));
}

std::vector<Bytes> make_seeds() {
    std::vector<Bytes> seeds{with_mode(0, hello_offering(body::cipher_id::kPlain)),
                             with_mode(kWithKeys, hello_offering(kCipher))};
    // Both seeds need their request before the last one is used again below, where its mode byte
    // is cut off and the key exchange written out in full.
    for (Bytes& seed : seeds)
        zelt::append(seed, request_with_wrong_password());
    // Only this process holds the key for this one. To any other it shows what a key exchange looks like.
    seeds.push_back(with_mode(0, secured(ByteView(seeds.back()).subspan(1))));
    seeds.push_back(with_mode(0, hello_of_secondary_channel()));
    return seeds;
}

}  // namespace fuzz

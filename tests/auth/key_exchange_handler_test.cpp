/*
 * Runs both ends of the key exchange in one process and compares the bytes that each of them
 * arrives at. Keys can travel two ways: in the client's HELLO under the server's session key, or
 * in the server's RESPONSE under the user's public key. On either way the sender generates its
 * master key first, puts the keys into the message, and the other side takes them out. The
 * remaining tests spoil a HELLO and check how it is refused, with and without a session key
 * prepared ahead.
 */
#include "auth/key_exchange/key_exchange_handler.h"

#include <chrono>

#include <gmock/gmock.h>

#include "auth/handlers/client_auth_handler.h"
#include "auth/handlers/server_cert_signer.h"
#include "auth/stores/key_store.h"
#include "crypto/cipher.h"
#include "protocol/base/exception.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/response.h"
#include "tests/auth/credentials.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/hex.h"

namespace _kiv::proto::security {
namespace {

class KeyExchange : public testing::Test {
protected:
    // The server's key is loaded before the signer is made, and the handler takes the signer's
    // address. That is why these two are pointers filled in here, while the client's side is built
    // in place.
    KeyExchange() {
        folder.write("server.pub", test::first_key().public_pem);
        _kiv::security::KivsKeyStore::load_server_key_store(folder.write("server", test::first_key().pem), {}, {}, {});
        signer = KivpServerSessionServerCertHandler::create(true, {});
        server = KivpKeyExchangeHandler::create(server_properties, server_keys, signer.get(), nullptr);
    }

    // The master key is sealed with the signer's session key, so a HELLO made here can be opened
    // only by a server with that signer.
    void send_client_keys() {
        const zelt::security::key::_factory::ZeltX509PublicKey session_key(signer->get_session_public_key(), "RSA");
        client_keys.generate_master_key(session_key);
        client.put_key_exchange_request(*hello);
    }

    // Answering the challenge makes the client hold the private half of `user_key`. The server
    // seals its master key with the public half, which is what lets the client open the RESPONSE.
    void log_in_and_send_server_keys(const test::RsaKey& user_key) {
        answerer.take_challenges(test::from_hex("04 03 00 80"));
        answerer.make_resp({}, folder.write("id_rsa", user_key.pem), "alice");
        server_keys.generate_master_key(user_key.public_key);
        server->put_key_exchange_request(*response);
    }

    // The order counts: `answerer` and `client` are built from the properties and key managers
    // above them.
    test::TempDir folder;
    test::ScriptedProperties client_properties, server_properties;
    KivpProtectedKeyManager client_keys, server_keys;
    KivpSessionClientAuthHandler answerer{client_keys, client_properties};
    KivpKeyExchangeHandler client{client_properties, client_keys, nullptr, &answerer};
    std::unique_ptr<KivpServerSessionServerCertHandler> signer;
    std::unique_ptr<KivpKeyExchangeHandler> server;
    msg::MessageRef<msg::KivpHelloMessage> hello = msg::KivpHelloMessage::create(msg::MessageLevel::kSession);
    msg::MessageRef<msg::KivpResponseMessage> response = msg::KivpResponseMessage::create(msg::MessageLevel::kSession);
};

TEST_F(KeyExchange, AHelloGivesBothSidesTheClientsKey) {
    // A HELLO without keys is no error; it just leaves the exchange undone.
    server->take_key_exchange_response(*hello);
    EXPECT_FALSE(server_keys.is_key_exchange_done());

    send_client_keys();
    EXPECT_EQ(hello->get_key_exchange_key_algorithm(), 128);
    EXPECT_EQ(hello->get_key_exchange_key_algorithm_2(), 64);
    server->take_key_exchange_response(*hello);
    EXPECT_EQ(server_properties.exchanged_key.size(), 256u);
    EXPECT_EQ(server_properties.exchanged_key, client_properties.exchanged_key);
}

TEST_F(KeyExchange, APreparedSessionKeyTakesTheHelloAlike) {
    signer->prepare_private_key({});
    // The preparation runs in the background, so the test waits for it before it asks for the key.
    ASSERT_TRUE(test::eventually([&] { return signer->is_private_key_prepared(); }));
    ASSERT_NE(signer->get_prepared_private_key(), nullptr);

    send_client_keys();
    server->take_key_exchange_response(*hello);
    EXPECT_EQ(server_properties.exchanged_key, client_properties.exchanged_key);

    // A session that starts first calls the preparation off, and its end does not wait for the delay.
    auto unhurried = KivpServerSessionServerCertHandler::create(true, {});
    unhurried->prepare_private_key(std::chrono::hours(1));
    EXPECT_EQ(unhurried->get_prepared_private_key(), nullptr);
    // Would hold the test up for an hour if the end of the signer waited for the delay.
    unhurried.reset();
}

TEST_F(KeyExchange, AHelloWithSpoiledKeysIsAProtocolError) {
    send_client_keys();
    // The client's own handler, made without a signer, refuses the HELLO too.
    EXPECT_THROW(client.take_key_exchange_response(*hello), KivpException);

    // The genuine digest and data key, so that each case below has a single thing wrong with it.
    const auto digest = client_keys.digest_data_key("SHA-512");
    auto sealed = zelt::copy_of(client_keys.get_protected_data_key());
    hello->set_key_exchange_2({64, 0, sealed, 1, digest});
    EXPECT_THROW(server->take_key_exchange_response(*hello), KivpException);

    // In CBC mode this bit lands in the padding.
    sealed[sealed.size() - 17] ^= 0x80;
    hello->set_key_exchange_2({64, 0, sealed, 9, digest});
    EXPECT_THROW(server->take_key_exchange_response(*hello), KivpException);
    // Neither refusal leaves keys behind, not even half of an exchange.
    EXPECT_FALSE(server_keys.is_key_exchange_done());
    EXPECT_TRUE(server_properties.exchanged_key.empty());
}

/// The text of what a HELLO whose master key is this block comes to on the serving side.
std::string refusal_of(KivpKeyExchangeHandler& server, msg::KivpHelloMessage& hello, zelt::ByteView block) {
    // Replaces only the part with the master key. The digest is 64 zero bytes, the same in each
    // call, so the block alone makes the difference.
    hello.set_key_exchange({128, 0, block, 9, zelt::Bytes(64)});
    try {
        server.take_key_exchange_response(hello);
    } catch (const KivpException& refusal) {
        return refusal.what();
    } catch (const zelt::_rt::ZeltException& failure) {
        // The prefix keeps any other failure from being taken for a refusal when the texts are
        // compared.
        return std::string("not refused: ") + failure.what();
    }
    return "taken";
}

// A message of another size in a sound padding is refused as a wrong padding is, with the same words, and "Internal
// error." is not for what a peer sends.
TEST_F(KeyExchange, AHelloWhoseMasterKeyIsOfAnotherSizeIsRefusedAsAWrongPaddingIs) {
    send_client_keys();
    auto wrong_padding = zelt::copy_of(client_keys.get_protected_master_key());
    // One changed bit spoils the whole RSA block, so what comes out has no sound padding.
    wrong_padding[0] ^= 1;
    signer->prepare_private_key({});
    ASSERT_TRUE(test::eventually([&] { return signer->is_private_key_prepared(); }));
    // This signer is left unprepared, so that the loop takes both ways of decrypting through the
    // same cases.
    const auto unprepared = KivpServerSessionServerCertHandler::create(true, {});
    KivpProtectedKeyManager unprepared_keys;
    const auto unprepared_server =
        KivpKeyExchangeHandler::create(server_properties, unprepared_keys, unprepared.get(), nullptr);

    // Starts after the set-up, so the log holds just what the refusals write.
    const test::CapturedLog log;
    for (const auto& [session_signer, handler] :
         {std::pair{signer.get(), server.get()}, std::pair{unprepared.get(), unprepared_server.get()}}) {
        const zelt::security::key::_factory::ZeltX509PublicKey session_key(session_signer->get_session_public_key(),
                                                                           "RSA");
        // Encrypts that many bytes of value 7 under the session key of the signer at hand. The
        // padding is therefore sound, and only the size of the message is wrong.
        const auto sealed = [&](std::size_t message_size) {
            auto cipher = zelt::crypto::ZeltCipher::get_instance("RSA/ECB/PKCS1Padding");
            cipher->init(zelt::crypto::CipherMode::ENCRYPT_MODE, session_key);
            zelt::Bytes block(cipher->get_output_size(message_size));
            block.resize(cipher->do_final(zelt::Bytes(message_size, 7), block));
            return block;
        };
        const bool prepared = session_signer->is_private_key_prepared();
        // The refusal of the spoiled block is the measure; the later ones must match it word for
        // word.
        const std::string expected = refusal_of(*handler, *hello, wrong_padding);
        EXPECT_THAT(expected, testing::HasSubstr("The protected master key does not decrypt.")) << prepared;
        // 63 and 65 lie right beside 64, which is left out; 0 and 1 are the short end.
        for (const std::size_t size : {0, 1, 63, 65, 128})
            EXPECT_EQ(refusal_of(*handler, *hello, sealed(size)), expected) << size << (prepared ? " prepared" : "");
    }
    EXPECT_FALSE(server_keys.is_key_exchange_done());
    EXPECT_FALSE(unprepared_keys.is_key_exchange_done());
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("Internal error.")));
}

TEST_F(KeyExchange, AResponseBringsKeysUnderAUserKeyOfAnySize) {
    // The other tests use keys of 2048 bits; a longer one makes the sealed block longer as well.
    log_in_and_send_server_keys(test::RsaKey(3072));
    client.take_key_exchange_response(*response);
    EXPECT_EQ(client_properties.exchanged_key, server_properties.exchanged_key);
    // The private key is dropped once it has opened the server's keys.
    EXPECT_FALSE(answerer.has_private_key());
}

TEST_F(KeyExchange, AClientKeepsTheKeysThatItMade) {
    send_client_keys();
    // A copy, since the properties would be overwritten if the client took the server's keys.
    const zelt::Bytes own = client_properties.exchanged_key;
    log_in_and_send_server_keys(test::second_key());
    client.take_key_exchange_response(*response);
    EXPECT_EQ(client_properties.exchanged_key, own);
}

}  // namespace
}  // namespace _kiv::proto::security

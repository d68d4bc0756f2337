/*
 * Moves the session's protected master and data keys into outgoing hello or response messages and
 * takes them out of received ones. The two message classes name their fields differently, so
 * templates and overloads lead both to one path: put_keys on the way out, keys_in and take_keys on
 * the way in. Keys in a hello are taken with the signer's private key, those in a response with
 * the answerer's. Once keys have been put or taken, store_data_key hands the resolved key to the
 * session's properties.
 */
#include "auth/key_exchange/key_exchange_handler.h"

#include "auth/handlers/client_auth_handler.h"
#include "auth/handlers/server_cert_signer.h"
#include "crypto/exceptions.h"
#include "protocol/base/exception.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/response.h"

namespace _kiv::proto::security {
namespace {

using msg::KivpHelloMessage;
using msg::KivpResponseMessage;

constexpr char kSource[] = "_kiv::proto::security::KivpKeyExchangeHandler";

constexpr std::uint8_t kMasterKeyAlgorithm = 128;
constexpr std::uint8_t kDataKeyAlgorithm = 64;
// The code and the name below describe the same hash and must change together: the code goes into
// the message, the name to the key manager.
constexpr std::uint8_t kSha512Code = 9;
constexpr char kSha512[] = "SHA-512";

/// The first extension holds the master key; the second holds the data key, with its kind in place of the key's bits.
struct ReceivedKeys {
    ReceivedKey master;
    ReceivedKey data;
    std::uint16_t data_kind;
};

// The setters come as member pointers because each message class has its own names for them. The
// master key goes first, with 0 for its bits; the data key follows with its kind in that field.
template <class Message, class Setter>
void put_keys(const KivpProtectedKeyManager& keys, Message& message, Setter set_first, Setter set_second) {
    if (!keys.is_key_exchange_done())
        zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource);
    (message.*set_first)(
        {kMasterKeyAlgorithm, 0, keys.get_protected_master_key(), kSha512Code, keys.digest_master_key(kSha512)});
    (message.*set_second)({kDataKeyAlgorithm, keys.get_data_key_kind(), keys.get_protected_data_key(), kSha512Code,
                           keys.digest_data_key(kSha512)});
}

ReceivedKey received_key(zelt::ByteView key, std::uint8_t hash_algorithm, zelt::ByteView hash) {
    // No other hash is accepted: a code of 8, for instance, raises KivpException before any key is
    // processed.
    if (hash_algorithm != kSha512Code)
        throw KivpException(kSource);
    return {key, kSha512, hash};
}

ReceivedKeys keys_in(const KivpHelloMessage& hello) {
    return {received_key(hello.get_key_exchange_key(), hello.get_key_exchange_hash_algorithm(),
                         hello.get_key_exchange_hash()),
            received_key(hello.get_key_exchange_key_2(), hello.get_key_exchange_hash_algorithm_2(),
                         hello.get_key_exchange_hash_2()),
            hello.get_key_exchange_key_bits_2()};
}

ReceivedKeys keys_in(const KivpResponseMessage& response) {
    return {received_key(response.get_key_exchange1_key(), response.get_key_exchange1_hash_algorithm(),
                         response.get_key_exchange1_hash()),
            received_key(response.get_key_exchange2_key(), response.get_key_exchange2_hash_algorithm(),
                         response.get_key_exchange2_hash()),
            response.get_key_exchange2_key_bits()};
}

// Overloads on the holder's type let take_keys serve both sides. The signer may offer a prepared
// form of its key; the client's handler has none, so its overload gives null.
const zelt::security::_pki::RsaDecryptionKey* prepared_key_of(const KivpServerSessionServerCertHandler& signer) {
    return signer.get_prepared_private_key();
}

const zelt::security::_pki::RsaDecryptionKey* prepared_key_of(const KivpSessionClientAuthHandler&) {
    return nullptr;
}

/// A side that has made its own keys keeps them.
template <class KeyHolder>
void take_keys(const ReceivedKeys& received, const KeyHolder* holder, KivpProtectedKeyManager& keys) {
    if (!holder || !holder->has_private_key())
        throw KivpException(kSource);
    // The data key is looked at only if the master key's validation returned true; otherwise it is
    // skipped without an error.
    if (keys.validate_master_key(received.master, holder->get_private_key(), prepared_key_of(*holder)))
        keys.validate_data_key(received.data, received.data_kind);
}

}  // namespace

void KivpKeyExchangeHandler::put_key_exchange_request(KivpHelloMessage& hello) {
    put_keys(keys_, hello, &KivpHelloMessage::set_key_exchange, &KivpHelloMessage::set_key_exchange_2);
    store_data_key();
}

void KivpKeyExchangeHandler::put_key_exchange_request(KivpResponseMessage& response) {
    put_keys(keys_, response, &KivpResponseMessage::set_key_exchange1, &KivpResponseMessage::set_key_exchange2);
    store_data_key();
}

void KivpKeyExchangeHandler::take_key_exchange_response(const KivpHelloMessage& hello) {
    // Both extensions are needed. With one or none the method returns quietly and stores nothing.
    if (!hello.has_key_exchange() || !hello.has_key_exchange_2())
        return;
    // Failures of the security classes and of the ciphers become KivpException here, so the caller
    // sees one type for a bad key exchange.
    try {
        take_keys(keys_in(hello), signer_, keys_);
    } catch (const zelt::security::ZeltGeneralSecurityException& failure) {
        throw KivpException(kSource, failure);
    } catch (const zelt::_rt::ZeltStdException& failure) {
        // This is how the ciphers report bad padding.
        throw KivpException(kSource, failure);
    }
    store_data_key();
}

void KivpKeyExchangeHandler::take_key_exchange_response(const KivpResponseMessage& response) {
    if (!response.has_key_exchange1() || !response.has_key_exchange2())
        return;
    take_keys(keys_in(response), answerer_, keys_);
    // take_keys throws on a null holder, so answerer_ is set here. The private key is released
    // only now because unwrapping the keys needed it.
    answerer_->release_private_key();
    store_data_key();
}

void KivpKeyExchangeHandler::store_data_key() {
    const zelt::ByteView key = keys_.resolve_token_decryption_key();
    // Keys have just been put or taken, so an empty result counts as an internal error and
    // properties_ is left untouched.
    if (key.empty())
        zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource);
    properties_.set_key_exchange_bytes(key);
}

}  // namespace _kiv::proto::security

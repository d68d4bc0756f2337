// A run of tokens, taken by the server for the answer to its challenges and by the client for challenges.

#include "auth/handlers/client_auth_handler.h"
#include "auth/tokens/rsa_token.h"
#include "pki/certificate_factory.h"
#include "tests/auth/credentials.h"
#include "tests/fuzz/server.h"
#include "tools/serve/authenticator.h"

namespace fuzz {
namespace {

using namespace _kiv::auth::token;
using _kiv::serve::Authenticator;

// Buffers get this much room to be written into and are then cut to the length that the call
// reports.
constexpr std::size_t kRoom = 4'096;

struct SessionKey : KivsaTokenDecryptionKeyResolver {
    // The client handler and the server's check share this one key, so the seeds are made under
    // the key that the target later uses.
    ByteView resolve_token_decryption_key() const override { return bytes_of("0123456789abcdef0123456789abcdef"); }
};

Bytes challenges_of(Authenticator& authenticator) {
    Bytes challenges(kRoom);
    challenges.resize(authenticator.query_challenge(server().settings.user, challenges).value());
    return challenges;
}

bool logs_in(ByteView answer) {
    Authenticator authenticator(server().settings, {});
    // The bytes are dropped. The call is here so that the authenticator has put its challenges
    // before it is shown an answer.
    challenges_of(authenticator);
    try {
        authenticator.validate_response(answer, SessionKey());
        // Only this exception counts as a refusal; any other leaves the function.
        return true;
    } catch (const _kiv::auth::KivsaAuthException&) {
        return false;
    }
}

/// The client has a password but no key.
Bytes answer_to(ByteView challenges) {
    const SessionKey key;
    test::ScriptedProperties properties;
    _kiv::proto::security::KivpSessionClientAuthHandler client(key, properties);
    client.take_challenges(challenges);
    client.make_resp(folder() / "keys", folder() / "id_rsa", properties.user);
    return copy_of(client.get_response());
}

/// From an impostor, whose certificate has the right names.
Bytes answer_with_key(bool certified) {
    // This CA is made afresh: it bears the name "users" like the server's, but the server was
    // never given it.
    test::Pki pki;
    pki.make_ca("users");
    const std::string key = pki.rsa_key("impostor");
    const std::string certificate = test::read_file(pki.make_certificate("alice", {.issuer = "users", .key = key}));

    KivsaRSAToken token;
    token.set_private_key_pem(test::read_file(key), SignatureAlgorithm::kSha256WithRsa);
    if (certified)
        token.set_encoded_certificate(
            *zelt::security::cert::ZeltCertificateFactory().generate_certificate(bytes_of(certificate)));
    token.make_response({});
    Bytes answer(kRoom);
    answer.resize(token.write_response(answer).length);
    return answer;
}

}  // namespace

bool take(ByteView input) {
    require(!logs_in(input), "only the user gets in");
    // Only a run that parses as a request holds challenges, so only that goes on to the client.
    // The server has judged the run before.
    if (KivsaAuthToken::parse_token(input).token->get_form() == TokenForm::kRequest)
        answer_to(input);
    return true;
}

std::vector<Bytes> make_seeds() {
    Authenticator authenticator(server().settings, {});
    const Bytes challenges = challenges_of(authenticator);
    // The client's answer belongs to the very challenges of the first seed; the impostor's two
    // come without and with a certificate.
    return {challenges, answer_to(challenges), answer_with_key(false), answer_with_key(true)};
}

}  // namespace fuzz

/*
 * Chooses which of a proxy's challenges to answer and builds the answer for Basic or Digest. A
 * Digest challenge is picked only after `is_usable_digest` has found its algorithm, nonce and
 * quality of protection fit, and the code that writes the answer leans on that: it dereferences
 * `algorithm_of` without a test. Every hash goes through `hash_of`, so each later step works on
 * the printed digits of an earlier hash, not on its raw bytes. `digest` sends the same values that
 * `digest_response` hashes, and the two have to stay in step.
 */
#include "engines/ws/proxy/authorization.h"

#include <algorithm>
#include <utility>

#include <openssl/evp.h>

#include "engines/ws/failure.h"
#include "runtime/core/std/base64.h"
#include "runtime/core/strings.h"

namespace _kiv::ws {
namespace {

using std::string_view;
using zelt::SecretText;
using zelt::_rt::equals_ignore_case;
using zelt::_rt::zelt_hex_dump;
using zelt::_rt::zelt_string_wipe;
using zelt::_rt::zelt_strsep_any;

// Under this quality of protection the hash covers the method and the target, but no message body.
constexpr string_view kAuthenticationOnly = "auth";
/// No nonce is used twice.
constexpr string_view kNonceCount = "00000001";

// `per_session` marks the "-sess" variants, whose key is hashed once more together with both
// nonces.
struct DigestAlgorithm {
    string_view name;
    const EVP_MD* (*hash)();
    bool per_session;
};

// The empty name matches a challenge without an algorithm, for which `parameter` gives an empty
// text; Digest then means MD5.
constexpr DigestAlgorithm kAlgorithms[] = {
    {"", EVP_md5, false},
    {"MD5", EVP_md5, false},
    {"MD5-sess", EVP_md5, true},
    {"SHA-256", EVP_sha256, false},
    {"SHA-256-sess", EVP_sha256, true},
};

const DigestAlgorithm* algorithm_of(const Challenge& challenge) {
    const auto found = std::ranges::find_if(kAlgorithms, [&](const DigestAlgorithm& algorithm) {
        return equals_ignore_case(algorithm.name, challenge.parameter("algorithm"));
    });
    return found == std::end(kAlgorithms) ? nullptr : found;
}

// The server may offer several, as in "auth-int,auth". Entries are compared whole, so "auth-int"
// alone does not count.
bool offers_authentication_only(const Challenge& challenge) {
    string_view list = challenge.parameter("qop");
    for (string_view entry; zelt_strsep_any(list, ", ", entry);) {
        if (equals_ignore_case(entry, kAuthenticationOnly))
            return true;
    }
    return false;
}

bool is_usable_digest(const Challenge& challenge) {
    const DigestAlgorithm* const algorithm = algorithm_of(challenge);
    if (challenge.scheme != "digest" || !algorithm || challenge.parameter("nonce").empty())
        return false;
    // Without a quality of protection it is the form of RFC 2069, which has no client nonce to make a session key of.
    return offers_authentication_only(challenge) || (challenge.parameter("qop").empty() && !algorithm->per_session);
}

// Taken by value, so that a temporary handed in is itself the string that is wiped; a named string
// would leave the caller's copy behind.
SecretText to_secret(std::string text) {
    SecretText secret(text);
    zelt_string_wipe(text);
    return secret;
}

// An empty field keeps its colon: "u", "" and "p" give "u::p". The separator is empty only before
// the first field.
SecretText joined_by_colons(std::initializer_list<string_view> fields) {
    SecretText text;
    string_view separator;
    for (const string_view field : fields) {
        text.append(std::exchange(separator, ":"));
        text.append(field);
    }
    return text;
}

SecretText hash_of(const DigestAlgorithm& algorithm, std::initializer_list<string_view> fields) {
    const SecretText text = joined_by_colons(fields);
    zelt::SecretBytes hash(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    // This can fail for a known algorithm too, as when OpenSSL runs with a provider that leaves
    // MD5 out. `size` then tells how much of the buffer the hash fills, 16 bytes for MD5.
    if (EVP_Digest(text.bytes().data(), text.size(), hash.data(), &size, algorithm.hash(), nullptr) != 1)
        fail(ENOTSUP, "The proxy's Digest algorithm is not available");
    return to_secret(zelt_hex_dump(zelt::ByteView(hash).first(size)));
}

SecretText digest_response(const Challenge& challenge, const WsCredentials& credentials, const DigestRequest& request) {
    const DigestAlgorithm& algorithm = *algorithm_of(challenge);
    const string_view nonce = challenge.parameter("nonce");
    SecretText key = hash_of(algorithm, {credentials.user, challenge.parameter("realm"), credentials.password.view()});
    if (algorithm.per_session)
        key = hash_of(algorithm, {key.view(), nonce, request.client_nonce});
    const SecretText subject = hash_of(algorithm, {request.method, request.target});
    // The form without a quality of protection hashes "key:nonce:subject"; the other hashes
    // "key:nonce:00000001:cnonce:auth:subject".
    if (!offers_authentication_only(challenge))
        return hash_of(algorithm, {key.view(), nonce, subject.view()});
    return hash_of(algorithm,
                   {key.view(), nonce, kNonceCount, request.client_nonce, kAuthenticationOnly, subject.view()});
}

// For the field only: a"b becomes "a\"b", while the hashes take the text without quotes or
// escapes.
std::string quoted(string_view text) {
    std::string result = "\"";
    for (const char character : text) {
        if (character == '"' || character == '\\')
            result += '\\';
        result += character;
    }
    return result + '"';
}

SecretText digest(const Challenge& challenge, const WsCredentials& credentials, const DigestRequest& request) {
    SecretText answer("Digest username=" + quoted(credentials.user));
    const auto add = [&](string_view name, string_view value) {
        for (const string_view piece : {string_view(", "), name, string_view("="), value})
            answer.append(piece);
    };
    add("realm", quoted(challenge.parameter("realm")));
    add("nonce", quoted(challenge.parameter("nonce")));
    add("uri", quoted(request.target));
    // Left out when the challenge named none. The algorithm, `qop` and `nc` go without quotation
    // marks, as Digest wants them in a request.
    if (const string_view name = algorithm_of(challenge)->name; !name.empty())
        add("algorithm", name);
    if (offers_authentication_only(challenge)) {
        add("qop", kAuthenticationOnly);
        add("nc", kNonceCount);
        add("cnonce", quoted(request.client_nonce));
    }
    add("response", quoted(digest_response(challenge, credentials, request).view()));
    // Asked with `contains`, since an opaque value that is present but empty must still be sent
    // back.
    if (challenge.parameters.contains("opaque"))
        add("opaque", quoted(challenge.parameter("opaque")));
    return answer;
}

// User "a" with password "b" gives "Basic YTpi", the Base64 of "a:b".
SecretText basic(const WsCredentials& credentials) {
    SecretText answer("Basic ");
    const SecretText pair = joined_by_colons({credentials.user, credentials.password.view()});
    answer.append(to_secret(base64_encode(pair.bytes())).view());
    return answer;
}

}  // namespace

// The result points into `challenges` and lives no longer than they do.
const Challenge* choose_challenge(std::span<const Challenge> challenges) {
    auto found = std::ranges::find_if(challenges, is_usable_digest);
    if (found == challenges.end())
        found = std::ranges::find(challenges, "basic", &Challenge::scheme);
    return found == challenges.end() ? nullptr : &*found;
}

SecretText authorization_for(const Challenge& challenge, const WsCredentials& credentials,
                             const DigestRequest& request) {
    // A line break would end the field and begin another.
    if (std::ranges::any_of(credentials.user, is_control))
        fail(EINVAL, "The user name for the proxy holds a control character");
    // `choose_challenge` returns no third scheme, so whatever is not Basic is answered as Digest.
    // Basic makes no use of `request`.
    return challenge.scheme == "basic" ? basic(credentials) : digest(challenge, credentials, request);
}

}  // namespace _kiv::ws

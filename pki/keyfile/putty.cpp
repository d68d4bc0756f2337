// The format is described in appendix C of the PuTTY manual.

#include <array>
#include <charconv>

#include <argon2.h>
#include <openssl/hmac.h>

#include "pki/keyfile/formats.h"
#include "pki/keyfile/lines.h"
#include "pki/keyfile/primitives.h"
#include "pki/keyfile/ssh_fields.h"

namespace zelt::security::_pki {

namespace {

constexpr std::size_t kCipherKeySize = 32;
constexpr std::size_t kKeyAndIvSize = kCipherKeySize + 16;
constexpr std::size_t kMacKeySize = 32;

// The whole text must be digits of the base: "12x" stops at the x and is refused, as are an empty
// text, a sign and a number too large for the type.
template <class Number>
Number parse_number(std::string_view text, int base) {
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end != text.data() + text.size())
        refuse(kDamaged);
    return number;
}

/// Reads "Name: value" lines, which come in a fixed order.
class Headers {
public:
    // Keeps a view and hands out views, so the text must outlive both this object and the values
    // read from it.
    explicit Headers(std::string_view text) : rest_(text) {}

    std::string_view text(std::string_view name) {
        std::string_view line = take_line(rest_);
        // The colon must follow at once, so a name does not match a longer one that begins with
        // it.
        if (!line.starts_with(name) || !line.substr(name.size()).starts_with(':'))
            refuse(kDamaged);
        line.remove_prefix(name.size() + 1);
        // Drops a single blank. Any further ones belong to the value and count in the MAC of a
        // comment.
        return line.substr(line.starts_with(' ') ? 1 : 0);
    }

    std::uint32_t number(std::string_view name) { return parse_number<std::uint32_t>(text(name), 10); }

    Bytes hex(std::string_view name) {
        const std::string_view digits = text(name);
        if (digits.size() % 2 != 0)
            refuse(kDamaged);
        Bytes bytes;
        for (std::size_t at = 0; at < digits.size(); at += 2)
            bytes.push_back(parse_number<std::uint8_t>(digits.substr(at, 2), 16));
        return bytes;
    }

    /// The header counts the lines of Base64 that follow it.
    SecretBytes blob(std::string_view name) {
        SecretText encoded;
        for (std::uint32_t lines = number(name); lines > 0; --lines) {
            // Ends the loop at the end of the file, however large the stated count is.
            if (rest_.empty())
                refuse(kDamaged);
            encoded.append(take_line(rest_));
        }
        return decode_base64(encoded.view());
    }

private:
    std::string_view rest_;
};

struct FileKeys {
    SecretBytes key_and_iv;
    SecretBytes mac_key;
};

FileKeys derive_with_sha1(ByteView pass_phrase) {
    FileKeys keys;
    // SHA-1 gives 20 bytes, so counters 0 and 1 make 40, enough for the 32 wanted. Incrementing
    // the last byte alone is therefore sufficient.
    for (std::array<std::uint8_t, 4> counter{}; keys.key_and_iv.size() < kCipherKeySize; ++counter.back())
        append(keys.key_and_iv, digest_of(EVP_sha1(), {counter, pass_phrase}));
    // Two steps, since going straight from 40 bytes to 48 would leave eight bytes of the digest in
    // the IV.
    keys.key_and_iv.resize(kCipherKeySize);
    keys.key_and_iv.resize(kKeyAndIvSize);  // The IV is zero.
    keys.mac_key = digest_of(EVP_sha1(), {bytes_of("putty-private-key-file-mac-key"), pass_phrase});
    return keys;
}

argon2_type argon2_flavour(std::string_view name) {
    for (const argon2_type flavour : {Argon2_id, Argon2_i, Argon2_d}) {
        if (name == argon2_type2string(flavour, /*uppercase=*/1))
            return flavour;
    }
    refuse(kUnknownEncryption);
}

// Consumes five headers that stand between the public and the private lines, so it must be called
// after the former are read and before the latter.
FileKeys derive_with_argon2(ByteView pass_phrase, Headers& headers) {
    const argon2_type flavour = argon2_flavour(headers.text("Key-Derivation"));
    const std::uint32_t memory = headers.number("Argon2-Memory");
    const std::uint32_t passes = headers.number("Argon2-Passes");
    const std::uint32_t parallelism = headers.number("Argon2-Parallelism");
    const Bytes salt = headers.hex("Argon2-Salt");

    // One run of 48 + 32 = 80 bytes, divided below into key with IV and the MAC key.
    SecretBytes derived(kKeyAndIvSize + kMacKeySize);
    // Parameters that the library rejects, such as too little memory, come from the file and so
    // count as damage.
    if (argon2_hash(passes, memory, parallelism, pass_phrase.data(), pass_phrase.size(), salt.data(), salt.size(),
                    derived.data(), derived.size(), nullptr, 0, flavour, ARGON2_VERSION_13) != ARGON2_OK)
        refuse(kDamaged);
    const ByteView both = derived;
    return {secret_copy_of(both.first(kKeyAndIvSize)), secret_copy_of(both.last(kMacKeySize))};
}

/// Over the fields as the strings of RFC 4251.
Bytes mac_of(const EVP_MD* digest, ByteView key, std::initializer_list<ByteView> fields) {
    SecretBytes message;
    for (const ByteView field : fields) {
        // The length before each field keeps the borders in the MAC: "ab", "c" and "a", "bc" give
        // different messages.
        std::array<std::uint8_t, 4> length;
        store_big_endian(length.data(), static_cast<std::uint32_t>(field.size()));
        append(message, length);
        append(message, field);
    }
    // To OpenSSL a null key is not the empty one.
    const void* key_data = key.empty() ? static_cast<const void*>("") : key.data();
    Bytes mac(static_cast<std::size_t>(EVP_MD_get_size(digest)));
    checked(HMAC(digest, key_data, static_cast<int>(key.size()), message.data(), message.size(), mac.data(), nullptr));
    return mac;
}

}  // namespace

Key read_putty_key(const ZeltPKITextEncodedCredential& file, std::string_view pass_phrase) {
    Headers headers(file.get_text());
    // The first header is named after the file's type, and its value is the key algorithm.
    if (headers.text(file.get_type()) != kSshRsa)
        refuse(kNotRsa);
    const std::string_view encryption = headers.text("Encryption");
    const bool encrypted = encryption != "none";
    if (encrypted && encryption != "aes256-cbc")
        refuse(kUnknownEncryption);
    if (encrypted && pass_phrase.empty())
        refuse_without_pass_phrase();
    const std::string_view comment = headers.text("Comment");
    const SecretBytes public_blob = headers.blob("Public-Lines");

    const bool version_2 = file.get_kind() == ZeltTextKind::kPutty2;
    FileKeys keys;
    // A clear version 2 file still needs a MAC key, derived from an empty pass phrase whatever the
    // caller gave. In a clear version 3 file the keys stay empty, and the MAC is made with an
    // empty key.
    if (version_2)
        keys = derive_with_sha1(bytes_of(encrypted ? pass_phrase : ""));
    else if (encrypted)
        keys = derive_with_argon2(bytes_of(pass_phrase), headers);

    SecretBytes private_blob = headers.blob("Private-Lines");
    if (encrypted)
        private_blob = decrypt(EVP_aes_256_cbc(), keys.key_and_iv, private_blob);
    // Covers the decrypted blob with its padding still on, as well as the encryption name and the
    // comment, so a change to any of these shows as a mismatch.
    const Bytes mac = mac_of(version_2 ? EVP_sha1() : EVP_sha256(), keys.mac_key,
                             {bytes_of(kSshRsa), bytes_of(encryption), bytes_of(comment), public_blob, private_blob});
    // Must precede the parsing below: `decrypt` does not notice a wrong pass phrase in whole
    // blocks, so this is where it shows.
    if (!equal_in_constant_time(mac, headers.hex("Private-MAC")))
        refuse(encrypted ? kWrongPassPhrase : kDamaged);

    SshFields fields(private_blob);
    RsaPrivateNumbers secret;
    // The order of the file: `d`, `p`, `q`, `q_inverse`. What follows them, such as padding, is
    // not read.
    secret.d = fields.next_bytes();
    secret.p = fields.next_bytes();
    secret.q = fields.next_bytes();
    secret.q_inverse = fields.next_bytes();
    return make_rsa_key(read_public_blob(public_blob), secret);
}

}  // namespace zelt::security::_pki

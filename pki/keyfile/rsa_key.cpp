/*
 * Reads, checks and writes RSA keys as DER, in two ways. The short way walks the bytes with
 * `take_element` and `take_prefix`, accepts one exact encoding and gives nothing for others,
 * without making a libcrypto key. The long way lets libcrypto split a SEQUENCE into items, turns
 * these into numbers and hands them to `key_of`, which makes the `EVP_PKEY`. Writing is split
 * likewise: raw numbers are encoded here, innermost element first, while the numbers of an
 * `EVP_PKEY` are encoded by libcrypto. `belong_together` is the one test of how private numbers
 * relate, whichever way they came.
 */
#include "pki/keyfile/rsa_key.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include "pki/keyfile/formats.h"

namespace zelt::security::_pki {

namespace {

using NamedNumbers = std::initializer_list<std::pair<const char*, const BigNumber&>>;

/// Numbers of the "secure" sort are wiped wherever OpenSSL copies them to.
BigNumber new_number() {
    return BigNumber(checked(BN_secure_new()));
}

// Reads big-endian bytes; leading zeros change nothing. Zero is refused, since no number of an RSA
// key may be zero. A caller that wants to answer with nothing instead must rule zero out first, as
// `take_positive_digits` does.
BigNumber number_of(ByteView bytes) {
    BigNumber number = new_number();
    checked(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), number.get()));
    if (BN_is_zero(number.get()))
        refuse(kDamaged);
    return number;
}

// The pointer passed in is null, so libcrypto allocates the number and the returned `BigNumber`
// owns it. A number that the key does not have, such as a private one in a public key, is refused.
BigNumber number_of(const EVP_PKEY& key, const char* name) {
    BIGNUM* number = nullptr;
    if (!EVP_PKEY_get_bn_param(&key, name, &number))
        refuse(kDamaged);
    return BigNumber(number);
}

BigNumber predecessor(const BigNumber& number) {
    BigNumber result = new_number();
    checked(BN_sub(result.get(), number.get(), BN_value_one()));
    return result;
}

BigNumber product(const BigNumber& left, const BigNumber& right) {
    const Owned<BN_CTX, BN_CTX_free> context(checked(BN_CTX_secure_new()));
    BigNumber result = new_number();
    checked(BN_mul(result.get(), left.get(), right.get(), context.get()));
    return result;
}

// The result lies between 0 and modulus - 1. A damaged key can bring a modulus of zero here, since
// a factor of 1 has the predecessor 0; it is refused before the division.
BigNumber remainder(const BigNumber& number, const BigNumber& modulus) {
    if (BN_is_zero(modulus.get()))
        refuse(kDamaged);
    const Owned<BN_CTX, BN_CTX_free> context(checked(BN_CTX_secure_new()));
    BigNumber result = new_number();
    checked(BN_nnmod(result.get(), number.get(), modulus.get(), context.get()));
    return result;
}

bool equal(const BigNumber& left, const BigNumber& right) {
    return BN_cmp(left.get(), right.get()) == 0;
}

bool are_inverse(const BigNumber& left, const BigNumber& right, const BigNumber& modulus) {
    return BN_is_one(remainder(product(left, right), modulus).get());
}

// The builder keeps only pointers to the numbers until `OSSL_PARAM_BLD_to_param` copies them, so
// they must outlive that call. `selection` tells libcrypto whether the numbers make up a public
// key or a whole pair.
Key key_of(int selection, NamedNumbers numbers) {
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(checked(OSSL_PARAM_BLD_new()));
    for (const auto& [name, number] : numbers)
        checked(OSSL_PARAM_BLD_push_BN(builder.get(), name, number.get()));
    const Owned<OSSL_PARAM, OSSL_PARAM_free> parameters(checked(OSSL_PARAM_BLD_to_param(builder.get())));

    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(checked(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)));
    checked(EVP_PKEY_fromdata_init(context.get()));
    EVP_PKEY* key = nullptr;
    checked(EVP_PKEY_fromdata(context.get(), &key, selection, parameters.get()));
    return Key(key);
}

// The numbers of a private key in the order of RFC 8017, A.1.2, after the version.
constexpr const char* kPrivateNumbers[] = {
    OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
    OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
    OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
    OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
};

using PrivateNumbers = std::array<BigNumber, std::size(kPrivateNumbers)>;

// Tests that n = p * q, that e * d leaves 1 modulo p - 1 and modulo q - 1, that both exponents are
// d reduced by these, and that q * q_inverse leaves 1 modulo p. With p = 11, q = 3, n = 33, e = 3
// and d = 7: 21 leaves 1 modulo 10 and modulo 2, the exponents are 7 and 1, and q_inverse is 4, as
// 3 * 4 = 12 leaves 1 modulo 11. Whether p and q are prime is not tested.
bool belong_together(const PrivateNumbers& numbers) {
    const auto& [n, e, d, p, q, p_exponent, q_exponent, q_inverse] = numbers;
    // Testing e * d against each prime on its own accepts d whether it was reduced by (p - 1) * (q
    // - 1) or by their least common multiple.
    const auto exponent_fits = [&](const BigNumber& prime, const BigNumber& exponent) {
        const BigNumber order = predecessor(prime);
        return are_inverse(e, d, order) && equal(exponent, remainder(d, order));
    };
    return equal(n, product(p, q)) && exponent_fits(p, p_exponent) && exponent_fits(q, q_exponent) &&
           are_inverse(q, q_inverse, p);
}

// DER as it is written: definite lengths in the fewest bytes, integers without a needless sign byte.
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kVersionZero[] = {kInteger, 0x01, 0x00};
// The AlgorithmIdentifier of rsaEncryption, with its NULL parameters.
constexpr std::uint8_t kRsaEncryption[] = {kSequence, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                           0xF7,      0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
// A length byte below this is the length itself. From here on, the byte less this value counts the
// bytes of length that follow.
constexpr std::uint8_t kLongLength = 0x80;
// The count of unused bits that starts a BIT STRING of whole bytes.
constexpr std::uint8_t kWholeBytes[] = {0x00};

/// The contents of the element with this tag at the start of `der`, which loses it; nothing for anything else.
std::optional<ByteView> take_element(ByteView& der, std::uint8_t tag) {
    // A tag and one byte of length are the least that an element can have. `der` is changed only
    // at the end, so a refused element leaves it as it was.
    if (der.size() < 2 || der[0] != tag)
        return std::nullopt;
    std::size_t length = der[1];
    std::size_t header = 2;
    if (length >= kLongLength) {
        const std::size_t digits = length - kLongLength;
        // No digits would be the indefinite length, which DER forbids, and a first digit of zero
        // would be a needless byte. More than four digits are refused, which also keeps the sum
        // below from overflowing.
        if (digits == 0 || digits > sizeof(std::uint32_t) || der.size() < header + digits || der[header] == 0)
            return std::nullopt;
        length = 0;
        // The bytes 0x82 0x01 0x2C give two digits, hence 1 * 256 + 44 = 300, and a header of four
        // bytes.
        for (const std::uint8_t digit : der.subspan(header, digits))
            length = length << 8 | digit;
        // A length under 128 fits the short form, so 0x81 0x7F is refused although its value is
        // clear.
        if (length < kLongLength)
            return std::nullopt;
        header += digits;
    }
    // Written as a subtraction because `header + length` could overflow where `std::size_t` has 32
    // bits. `header` is never above the size here, so the difference cannot wrap.
    if (der.size() - header < length)
        return std::nullopt;
    const ByteView contents = der.subspan(header, length);
    der = der.subspan(header + length);
    return contents;
}

// A `der` shorter than the prefix compares unequal by its length, so `subspan` is reached only
// when the whole prefix is there. On failure `der` stays unchanged.
bool take_prefix(ByteView& der, ByteView prefix) {
    if (!std::ranges::equal(der.first(std::min(prefix.size(), der.size())), prefix))
        return false;
    der = der.subspan(prefix.size());
    return true;
}

/// The digits of a positive INTEGER, its sign byte included.
std::optional<ByteView> take_positive_digits(ByteView& der) {
    const std::optional<ByteView> digits = take_element(der, kInteger);
    constexpr std::uint8_t kSign = 0x80;
    // A first byte of 0x80 or more means a negative number. A leading zero is allowed only where
    // the next byte needs it: 0x00 0x80 passes as 128, while 0x00 0x7F is refused, and so is a
    // single 0x00, which is zero.
    if (!digits || digits->empty() || (*digits)[0] >= kSign ||
        ((*digits)[0] == 0 && (digits->size() == 1 || (*digits)[1] < kSign)))
        return std::nullopt;
    return digits;
}

/// A positive INTEGER.
BigNumber take_positive_integer(ByteView& der) {
    const std::optional<ByteView> digits = take_positive_digits(der);
    // Null means that the encoding was refused. `number_of` cannot meet zero here, because the
    // digits were already found positive.
    return digits ? number_of(*digits) : nullptr;
}

// Writes the shortest length that DER allows, which is what `take_element` insists on when it
// reads.
template <class Der>
void append_header(Der& der, std::uint8_t tag, std::size_t length) {
    der.push_back(tag);
    if (length < kLongLength) {
        der.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    // Rounds the bits up to whole bytes: 300 has 9 bits, so (9 + 7) / 8 = 2 digits, written as
    // 0x82 0x01 0x2C.
    const auto digits = static_cast<int>((std::bit_width(length) + 7) / 8);
    der.push_back(static_cast<std::uint8_t>(kLongLength + digits));
    for (int digit = digits - 1; digit >= 0; --digit)
        der.push_back(static_cast<std::uint8_t>(length >> (8 * digit)));
}

/// `digits` big-endian, without leading zeros.
template <class Der>
void append_integer(Der& der, ByteView digits) {
    // Zero, or a first bit that would make it negative.
    const bool needs_sign = digits.empty() || digits.front() >= 0x80;
    // The sign byte counts towards the length. The single digit 0x80 becomes 0x02 0x02 0x00 0x80,
    // and no digits at all become 0x02 0x01 0x00, the encoding of zero.
    append_header(der, kInteger, digits.size() + (needs_sign ? 1 : 0));
    if (needs_sign)
        der.push_back(0);
    zelt::append(der, digits);
}

// The digits pass through a `SecretBytes` because the numbers written here are private ones.
// `BN_num_bytes` leaves no leading zeros, as the overload for digits requires; the explicit view
// selects that overload.
void append_integer(SecretBytes& der, const BIGNUM& number) {
    SecretBytes digits(static_cast<std::size_t>(BN_num_bytes(&number)));
    BN_bn2bin(&number, digits.data());
    append_integer(der, ByteView(digits));
}

/// The RSAPrivateKey in a PrivateKeyInfo without attributes; nothing for anything else.
std::optional<ByteView> rsa_private_key_in(ByteView private_key_info) {
    ByteView rest = private_key_info;
    std::optional<ByteView> info = take_element(rest, kSequence);
    // Nothing may follow the outer SEQUENCE, and version and algorithm must match byte for byte.
    // Any other version, algorithm or form of the parameters therefore ends here.
    if (!info || !rest.empty() || !take_prefix(*info, kVersionZero) || !take_prefix(*info, kRsaEncryption))
        return std::nullopt;
    const std::optional<ByteView> key = take_element(*info, kOctetString);
    // Attributes would stand after the OCTET STRING, so bytes left over mean that the key has some
    // or is malformed.
    if (!key || !info->empty())
        return std::nullopt;
    return key;
}

// An outer header needs the length of its contents, so the OCTET STRING is finished before the
// SEQUENCE around it is begun.
SecretBytes private_key_info_around(ByteView rsa_private_key) {
    SecretBytes key;
    append_header(key, kOctetString, rsa_private_key.size());
    zelt::append(key, rsa_private_key);
    SecretBytes info;
    append_header(info, kSequence, std::size(kVersionZero) + std::size(kRsaEncryption) + key.size());
    zelt::append(info, kVersionZero);
    zelt::append(info, kRsaEncryption);
    zelt::append(info, key);
    return info;
}

Bytes subject_public_key_info_around(ByteView rsa_public_key) {
    Bytes key;
    // The byte that counts unused bits belongs to the contents of the BIT STRING, hence the one
    // added to the length.
    append_header(key, kBitString, std::size(kWholeBytes) + rsa_public_key.size());
    zelt::append(key, kWholeBytes);
    zelt::append(key, rsa_public_key);
    Bytes info;
    append_header(info, kSequence, std::size(kRsaEncryption) + key.size());
    zelt::append(info, kRsaEncryption);
    zelt::append(info, key);
    return info;
}

/// The number without its leading zeros. Throws for zero.
ByteView magnitude_of(ByteView number) {
    const auto first = std::ranges::find_if(number, [](std::uint8_t digit) { return digit != 0; });
    if (first == number.end())
        refuse(kDamaged);
    return number.subspan(static_cast<std::size_t>(first - number.begin()));
}

/// Wipes the integers, which are those of a private key.
void free_integers(ASN1_SEQUENCE_ANY* items) {
    // The wipe must come before the free, which releases the buffers. Items of other types are
    // freed without it.
    for (int i = 0; i < sk_ASN1_TYPE_num(items); ++i) {
        const ASN1_TYPE* item = sk_ASN1_TYPE_value(items, i);
        if (ASN1_TYPE_get(item) == V_ASN1_INTEGER)
            OPENSSL_cleanse(item->value.integer->data, static_cast<std::size_t>(item->value.integer->length));
    }
    sk_ASN1_TYPE_pop_free(items, ASN1_TYPE_free);
}

using Integers = Owned<ASN1_SEQUENCE_ANY, free_integers>;

void append(ASN1_SEQUENCE_ANY& items, const BIGNUM& number) {
    Owned<ASN1_TYPE, ASN1_TYPE_free> item(checked(ASN1_TYPE_new()));
    // `ASN1_TYPE_set` hands the integer to the item, and a successful push hands the item to the
    // stack. `release` comes only after the push, so that the item is still freed when the push
    // fails.
    ASN1_TYPE_set(item.get(), V_ASN1_INTEGER, checked(BN_to_ASN1_INTEGER(&number, nullptr)));
    checked(sk_ASN1_TYPE_push(&items, item.get()));
    static_cast<void>(item.release());
}

/// The items of a DER SEQUENCE; null for anything else.
Integers items_of(ByteView der, int count) {
    // Insisting on the exact count lets callers index the items without asking again.
    auto items = from_der<Integers>(d2i_ASN1_SEQUENCE_ANY, der);
    return items && sk_ASN1_TYPE_num(items.get()) == count ? std::move(items) : nullptr;
}

/// Null unless the item is a non-negative INTEGER.
BigNumber integer_of(const ASN1_TYPE& item) {
    // The item's own type is INTEGER for negative numbers too. The sign shows only in the type of
    // the string inside, so both are compared.
    if (ASN1_TYPE_get(&item) != V_ASN1_INTEGER || item.value.integer->type != V_ASN1_INTEGER)
        return nullptr;
    BigNumber number = new_number();
    return ASN1_INTEGER_to_BN(item.value.integer, number.get()) ? std::move(number) : nullptr;
}

// The view borrows the string's memory, so the items that own the string must outlive it.
ByteView bytes_of(const ASN1_STRING& string) {
    return {ASN1_STRING_get0_data(&string), static_cast<std::size_t>(ASN1_STRING_length(&string))};
}

}  // namespace

Key read_rsa_public_key(ByteView der) {
    const auto items = items_of(der, 2);
    if (!items)
        return nullptr;
    BigNumber n = integer_of(*sk_ASN1_TYPE_value(items.get(), 0));
    BigNumber e = integer_of(*sk_ASN1_TYPE_value(items.get(), 1));
    if (!n || !e || BN_is_zero(n.get()) || BN_is_zero(e.get()))
        return nullptr;
    return key_of(EVP_PKEY_PUBLIC_KEY, {{OSSL_PKEY_PARAM_RSA_N, n}, {OSSL_PKEY_PARAM_RSA_E, e}});
}

Key read_rsa_subject_public_key_info(ByteView der) {
    const auto items = items_of(der, 2);
    if (!items)
        return nullptr;
    const ASN1_TYPE* algorithm = sk_ASN1_TYPE_value(items.get(), 0);
    const ASN1_TYPE* key = sk_ASN1_TYPE_value(items.get(), 1);
    if (ASN1_TYPE_get(algorithm) != V_ASN1_SEQUENCE || ASN1_TYPE_get(key) != V_ASN1_BIT_STRING)
        return nullptr;
    // rsaEncryption with its NULL parameters (RFC 3279, 2.3.1), and a whole number of bytes.
    const auto identifier = items_of(bytes_of(*algorithm->value.sequence), 2);
    if (!identifier)
        return nullptr;
    const ASN1_TYPE* name = sk_ASN1_TYPE_value(identifier.get(), 0);
    if (ASN1_TYPE_get(name) != V_ASN1_OBJECT || OBJ_obj2nid(name->value.object) != NID_rsaEncryption ||
        ASN1_TYPE_get(sk_ASN1_TYPE_value(identifier.get(), 1)) != V_ASN1_NULL)
        return nullptr;
    const ASN1_BIT_STRING& bits = *key->value.bit_string;
    // With the flag set, the low three bits hold the number of unused bits at the end of the
    // string. A key is made of whole bytes, so anything but zero is refused.
    if ((bits.flags & ASN1_STRING_FLAG_BITS_LEFT) && (bits.flags & 0x07) != 0)
        return nullptr;
    return read_rsa_public_key(bytes_of(bits));
}

Bytes write_rsa_subject_public_key_info(const EVP_PKEY& key) {
    const Integers items(checked(sk_ASN1_TYPE_new_null()));
    append(*items, *number_of(key, OSSL_PKEY_PARAM_RSA_N));
    append(*items, *number_of(key, OSSL_PKEY_PARAM_RSA_E));
    const Bytes rsa_public_key = to_der(i2d_ASN1_SEQUENCE_ANY, items.get());

    const Owned<X509_PUBKEY, X509_PUBKEY_free> info(checked(X509_PUBKEY_new()));
    // `X509_PUBKEY_set0_param` takes over the buffer when it succeeds, and `info` frees it later
    // with `OPENSSL_free`. It therefore has to come from `OPENSSL_malloc`.
    auto* copy = static_cast<unsigned char*>(checked(OPENSSL_malloc(rsa_public_key.size())));
    std::copy(rsa_public_key.begin(), rsa_public_key.end(), copy);
    if (!X509_PUBKEY_set0_param(info.get(), OBJ_nid2obj(NID_rsaEncryption), V_ASN1_NULL, nullptr, copy,
                                static_cast<int>(rsa_public_key.size()))) {
        // After a failure the buffer still belongs to this function, and it must be freed before
        // `checked(0)` reports the failure and leaves.
        OPENSSL_free(copy);
        checked(0);
    }
    return to_der(i2d_X509_PUBKEY, info.get());
}

Bytes write_rsa_subject_public_key_info(const RsaPublicNumbers& numbers) {
    Bytes fields;
    // The numbers may arrive with leading zeros. They are stripped first because `append_integer`
    // adds a sign byte by the first digit alone and would otherwise keep needless zeros.
    append_integer(fields, magnitude_of(numbers.n));
    append_integer(fields, magnitude_of(numbers.e));
    Bytes rsa_public_key;
    append_header(rsa_public_key, kSequence, fields.size());
    zelt::append(rsa_public_key, fields);
    return subject_public_key_info_around(rsa_public_key);
}

std::optional<UsualRsaPublicKey> parse_usual_rsa_public_key(ByteView der, RsaPublicForm form) {
    ByteView rsa_public_key = der;
    if (form == RsaPublicForm::kSubjectPublicKeyInfo) {
        ByteView rest = der;
        std::optional<ByteView> info = take_element(rest, kSequence);
        if (!info || !rest.empty() || !take_prefix(*info, kRsaEncryption))
            return std::nullopt;
        std::optional<ByteView> key = take_element(*info, kBitString);
        if (!key || !info->empty() || !take_prefix(*key, kWholeBytes))
            return std::nullopt;
        rsa_public_key = *key;
    }
    ByteView rest = rsa_public_key;
    std::optional<ByteView> fields = take_element(rest, kSequence);
    if (!fields || !rest.empty())
        return std::nullopt;
    // The digits keep their sign byte, so n is usually one byte longer here than the modulus.
    // `magnitude_of` takes it off again when such numbers are written.
    const std::optional<ByteView> n = take_positive_digits(*fields);
    const std::optional<ByteView> e = n ? take_positive_digits(*fields) : std::nullopt;
    if (!e || !fields->empty())
        return std::nullopt;
    return UsualRsaPublicKey{.rsa_public_key = rsa_public_key, .numbers = {.n = *n, .e = *e}};
}

std::optional<Bytes> read_usual_rsa_public_key(ByteView der, RsaPublicForm form) {
    const std::optional<UsualRsaPublicKey> key = parse_usual_rsa_public_key(der, form);
    if (!key)
        return std::nullopt;
    // The parser accepts only the very bytes that would be written, so the input can be returned
    // as it is. The bare key still needs its envelope.
    if (form == RsaPublicForm::kSubjectPublicKeyInfo)
        return Bytes(der.begin(), der.end());
    return subject_public_key_info_around(key->rsa_public_key);
}

Key read_rsa_private_key(ByteView der) {
    constexpr int kFields = 1 + std::size(kPrivateNumbers);
    const auto items = items_of(der, kFields);
    if (!items)
        return nullptr;
    BigNumber numbers[kFields];
    // Only the version, at index 0, may be zero. Every number after it must be positive, or the
    // key is refused with null.
    for (int i = 0; i < kFields; ++i)
        if (!(numbers[i] = integer_of(*sk_ASN1_TYPE_value(items.get(), i))) || (i > 0 && BN_is_zero(numbers[i].get())))
            return nullptr;
    // Version 0: two primes.
    if (!BN_is_zero(numbers[0].get()))
        return nullptr;
    // The numbers are passed on without a test of how they relate; `is_consistent_rsa_key` makes
    // that test on a finished key. Index 0 is the version, so the numbers lie one place behind
    // their names.
    return key_of(EVP_PKEY_KEYPAIR, {{kPrivateNumbers[0], numbers[1]},
                                     {kPrivateNumbers[1], numbers[2]},
                                     {kPrivateNumbers[2], numbers[3]},
                                     {kPrivateNumbers[3], numbers[4]},
                                     {kPrivateNumbers[4], numbers[5]},
                                     {kPrivateNumbers[5], numbers[6]},
                                     {kPrivateNumbers[6], numbers[7]},
                                     {kPrivateNumbers[7], numbers[8]}});
}

std::optional<SecretBytes> write_rsa_private_key_info(const EVP_PKEY& key) {
    // A third factor means a key of more than two primes. Version 0 has no place for the further
    // ones, and leaving them out would write a different key, so nothing is written.
    if (BIGNUM* third = nullptr; EVP_PKEY_get_bn_param(&key, OSSL_PKEY_PARAM_RSA_FACTOR3, &third)) {
        BN_clear_free(third);
        return std::nullopt;
    }
    const Integers items(checked(sk_ASN1_TYPE_new_null()));
    // The version is zero, which `number_of` would refuse; a new BIGNUM starts out as zero.
    append(*items, *BigNumber(checked(BN_new())));
    for (const char* name : kPrivateNumbers)
        append(*items, *number_of(key, name));
    const SecretBytes rsa_private_key = to_der<SecretBytes>(i2d_ASN1_SEQUENCE_ANY, items.get());

    // The structure wipes the key when it is freed.
    using PrivateKeyInfo = Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
    const PrivateKeyInfo info(checked(PKCS8_PRIV_KEY_INFO_new()));
    auto* copy = static_cast<unsigned char*>(checked(OPENSSL_malloc(rsa_private_key.size())));
    std::copy(rsa_private_key.begin(), rsa_private_key.end(), copy);
    if (!PKCS8_pkey_set0(info.get(), OBJ_nid2obj(NID_rsaEncryption), 0, V_ASN1_NULL, nullptr, copy,
                         static_cast<int>(rsa_private_key.size()))) {
        // As the buffer was not taken over, the private key in it has to be wiped here as well as
        // freed.
        OPENSSL_clear_free(copy, rsa_private_key.size());
        checked(0);
    }
    return to_der<SecretBytes>(i2d_PKCS8_PRIV_KEY_INFO, info.get());
}

Key make_rsa_key(const RsaPublicNumbers& numbers, const RsaPrivateNumbers& secret) {
    const BigNumber d = number_of(secret.d);
    const BigNumber p = number_of(secret.p);
    const BigNumber q = number_of(secret.q);
    // The pairs hold references, so the numbers made within this call must last until `key_of`
    // returns, as temporaries of one full expression do. The exponents are derived from d, since
    // the caller supplies only the coefficient ready made.
    return key_of(EVP_PKEY_KEYPAIR, {{OSSL_PKEY_PARAM_RSA_N, number_of(numbers.n)},
                                     {OSSL_PKEY_PARAM_RSA_E, number_of(numbers.e)},
                                     {OSSL_PKEY_PARAM_RSA_D, d},
                                     {OSSL_PKEY_PARAM_RSA_FACTOR1, p},
                                     {OSSL_PKEY_PARAM_RSA_FACTOR2, q},
                                     {OSSL_PKEY_PARAM_RSA_EXPONENT1, remainder(d, predecessor(p))},
                                     {OSSL_PKEY_PARAM_RSA_EXPONENT2, remainder(d, predecessor(q))},
                                     {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, number_of(secret.q_inverse)}});
}

// The envelope is matched byte for byte, but the key inside is parsed by libcrypto, so no relation
// between its numbers is tested here.
Key read_rsa_private_key_info(ByteView der) {
    const std::optional<ByteView> rsa_private_key = rsa_private_key_in(der);
    return rsa_private_key ? read_rsa_private_key(*rsa_private_key) : nullptr;
}

std::optional<SecretBytes> read_usual_rsa_private_key(ByteView der, RsaPrivateForm form) {
    ByteView rsa_private_key = der;
    if (form == RsaPrivateForm::kPrivateKeyInfo) {
        // Attributes are not kept, so a key with them goes the long way.
        const std::optional<ByteView> key = rsa_private_key_in(der);
        if (!key)
            return std::nullopt;
        rsa_private_key = *key;
    }
    ByteView rest = rsa_private_key;
    std::optional<ByteView> fields = take_element(rest, kSequence);
    if (!fields || !rest.empty() || !take_prefix(*fields, kVersionZero))
        return std::nullopt;
    PrivateNumbers numbers;
    for (BigNumber& number : numbers)
        if (!(number = take_positive_integer(*fields)))
            return std::nullopt;
    // The order of the loop is that of `kPrivateNumbers`, which `belong_together` relies on.
    // Well-formed bytes are not enough: numbers that do not fit each other are refused too.
    if (!fields->empty() || !belong_together(numbers))
        return std::nullopt;
    if (form == RsaPrivateForm::kPrivateKeyInfo)
        return SecretBytes(der.begin(), der.end());
    return private_key_info_around(rsa_private_key);
}

std::optional<SecretBytes> write_rsa_private_key_info(const RsaPublicNumbers& numbers,
                                                      const RsaPrivateNumbers& secret) {
    // The order is that of `kPrivateNumbers`. The two empty places are the exponents, which need
    // d, p and q first and are filled in below, before anything reads them.
    PrivateNumbers all{number_of(numbers.n),
                       number_of(numbers.e),
                       number_of(secret.d),
                       number_of(secret.p),
                       number_of(secret.q),
                       {},
                       {},
                       number_of(secret.q_inverse)};
    auto& [n, e, d, p, q, p_exponent, q_exponent, q_inverse] = all;
    p_exponent = remainder(d, predecessor(p));
    q_exponent = remainder(d, predecessor(q));
    if (!belong_together(all))
        return std::nullopt;
    // The version comes first, then the eight numbers in the order of the array, which is the
    // order in which they are read back.
    SecretBytes fields(std::begin(kVersionZero), std::end(kVersionZero));
    for (const BigNumber& number : all)
        append_integer(fields, *number);
    SecretBytes rsa_private_key;
    append_header(rsa_private_key, kSequence, fields.size());
    zelt::append(rsa_private_key, fields);
    return private_key_info_around(rsa_private_key);
}

// A key that lacks one of the numbers, such as a public key, does not give false: `number_of`
// refuses it, which throws.
bool is_consistent_rsa_key(const EVP_PKEY& key) {
    PrivateNumbers numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = number_of(key, kPrivateNumbers[i]);
    return belong_together(numbers);
}

}  // namespace zelt::security::_pki

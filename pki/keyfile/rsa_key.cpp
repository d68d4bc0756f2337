#include "pki/keyfile/rsa_key.h"

#include <initializer_list>
#include <utility>

#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "pki/keyfile/formats.h"

namespace zelt::security::_pki {

namespace {

using NamedNumbers = std::initializer_list<std::pair<const char*, const BigNumber&>>;

/// Numbers of the "secure" sort are wiped wherever OpenSSL copies them to.
BigNumber new_number() {
    return BigNumber(checked(BN_secure_new()));
}

BigNumber number_of(ByteView bytes) {
    BigNumber number = new_number();
    checked(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), number.get()));
    if (BN_is_zero(number.get()))
        refuse(kDamaged);
    return number;
}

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

}  // namespace

Key make_rsa_key(const RsaPublicNumbers& numbers) {
    return key_of(EVP_PKEY_PUBLIC_KEY,
                  {{OSSL_PKEY_PARAM_RSA_N, number_of(numbers.n)}, {OSSL_PKEY_PARAM_RSA_E, number_of(numbers.e)}});
}

Key make_rsa_key(const RsaPublicNumbers& numbers, const RsaPrivateNumbers& secret) {
    const BigNumber d = number_of(secret.d);
    const BigNumber p = number_of(secret.p);
    const BigNumber q = number_of(secret.q);
    return key_of(EVP_PKEY_KEYPAIR, {{OSSL_PKEY_PARAM_RSA_N, number_of(numbers.n)},
                                     {OSSL_PKEY_PARAM_RSA_E, number_of(numbers.e)},
                                     {OSSL_PKEY_PARAM_RSA_D, d},
                                     {OSSL_PKEY_PARAM_RSA_FACTOR1, p},
                                     {OSSL_PKEY_PARAM_RSA_FACTOR2, q},
                                     {OSSL_PKEY_PARAM_RSA_EXPONENT1, remainder(d, predecessor(p))},
                                     {OSSL_PKEY_PARAM_RSA_EXPONENT2, remainder(d, predecessor(q))},
                                     {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, number_of(secret.q_inverse)}});
}

bool is_consistent_rsa_key(const EVP_PKEY& key) {
    const BigNumber e = number_of(key, OSSL_PKEY_PARAM_RSA_E);
    const BigNumber d = number_of(key, OSSL_PKEY_PARAM_RSA_D);
    const BigNumber p = number_of(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
    const BigNumber q = number_of(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    const auto exponent_fits = [&](const BigNumber& prime, const char* name) {
        const BigNumber order = predecessor(prime);
        return are_inverse(e, d, order) && equal(number_of(key, name), remainder(d, order));
    };
    return equal(number_of(key, OSSL_PKEY_PARAM_RSA_N), product(p, q)) &&
           exponent_fits(p, OSSL_PKEY_PARAM_RSA_EXPONENT1) && exponent_fits(q, OSSL_PKEY_PARAM_RSA_EXPONENT2) &&
           are_inverse(q, number_of(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1), p);
}

}  // namespace zelt::security::_pki

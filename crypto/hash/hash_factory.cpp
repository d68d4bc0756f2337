/*
 * Looks up hash and MAC engines by name in two constant tables and creates a new one for each
 * request. A table row pairs a name with a function that builds the engine: LibraryHash wraps a
 * Crypto++ hash, the hmac and vmac templates wrap a keyed one, and the Murmur and xxHash rows
 * point to functions from fast_hashes.h. LibraryHash resets, updates and finishes through
 * call_library, which replaces the library's exceptions.
 */
#include "crypto/hash/hash_factory.h"

// Has to stand before the includes, because md2.h, md4.h and md5.h test it as they are read.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1  // MD2, MD4 and MD5.

#include <cryptopp/adler32.h>
#include <cryptopp/aes.h>
#include <cryptopp/crc.h>
#include <cryptopp/hmac.h>
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/vmac.h>
#include <cryptopp/whrlpool.h>

#include "crypto/exceptions.h"
#include "crypto/filter_utility.h"
#include "crypto/hash/fast_hashes.h"
#include "runtime/core/strings.h"

namespace zelt::security::_hash {
namespace {

using crypto::call_library;
using CryptoPP::HMAC;
using CryptoPP::VMAC;

constexpr char kSource[] = "zelt::security::_hash::ZeltHashTransformationFactory";

class LibraryHash final : public ZeltHashTransformation {
public:
    // The base is initialized before engine_, so DigestSize() is read while the parameter still
    // owns the engine, which must not be null.
    explicit LibraryHash(std::unique_ptr<CryptoPP::HashTransformation> engine)
        : ZeltHashTransformation(engine->DigestSize()), engine_(std::move(engine)) {}

    void reset() override {
        call_library(kSource, [&] { engine_->Restart(); });
    }

    void update(ByteView input) override {
        if (!input.empty())
            call_library(kSource, [&] { engine_->Update(input.data(), input.size()); });
    }

private:
    void write_digest(std::uint8_t* output) override {
        // Final writes DigestSize() bytes, the number that digest has already compared with the
        // buffer.
        call_library(kSource, [&] { engine_->Final(output); });
    }

    std::unique_ptr<CryptoPP::HashTransformation> engine_;
};

template <class Engine>
std::unique_ptr<ZeltHashTransformation> library_hash() {
    return std::make_unique<LibraryHash>(std::make_unique<Engine>());
}

template <class Digest>
std::unique_ptr<ZeltAuthenticationMessageCode> hmac() {
    // The braces make a temporary, so make_unique does not bind a reference to the static constant
    // itself.
    return std::make_unique<ZeltAuthenticationMessageCode>(std::make_unique<HMAC<Digest>>(),
                                                           std::size_t{Digest::DIGESTSIZE});
}

template <int TagBits>
std::unique_ptr<ZeltAuthenticationMessageCode> vmac() {
    // The tag size is wanted in bytes: 128 bits give 16, 64 give 8.
    return std::make_unique<ZeltAuthenticationMessageCode>(std::make_unique<VMAC<CryptoPP::AES, TagBits>>(),
                                                           TagBits / 8);
}

template <class Product>
struct Maker {
    std::string_view name;
    std::unique_ptr<Product> (*create)();
};

// The first match wins, so a name must be unique regardless of case. XXH-3 and XXH-64 both give 8
// bytes but are different algorithms. SHA-512 and WHIRLPOOL, at 64 bytes, exactly fill
// kMaxDigestSize.
constexpr Maker<ZeltHashTransformation> kHashes[] = {
    {"SHA-512", library_hash<CryptoPP::SHA512>},
    {"SHA-384", library_hash<CryptoPP::SHA384>},
    {"SHA-256", library_hash<CryptoPP::SHA256>},
    {"SHA-224", library_hash<CryptoPP::SHA224>},
    {"SHA-1", library_hash<CryptoPP::SHA1>},
    {"MD5", library_hash<CryptoPP::Weak1::MD5>},
    {"MD4", library_hash<CryptoPP::Weak1::MD4>},
    {"MD2", library_hash<CryptoPP::Weak1::MD2>},
    {"TIGER", library_hash<CryptoPP::Tiger>},
    {"WHIRLPOOL", library_hash<CryptoPP::Whirlpool>},
    {"RIPEMD-128", library_hash<CryptoPP::RIPEMD128>},
    {"RIPEMD-160", library_hash<CryptoPP::RIPEMD160>},
    {"RIPEMD-256", library_hash<CryptoPP::RIPEMD256>},
    {"RIPEMD-320", library_hash<CryptoPP::RIPEMD320>},
    {"CRC32", library_hash<CryptoPP::CRC32>},
    {"ADLER32", library_hash<CryptoPP::Adler32>},
    {"MM-32", create_murmur32},
    {"MM-128", create_murmur128},
    {"XXH-3", create_xxh3},
    {"XXH-128", create_xxh128},
    {"XXH-64", create_xxh64},
    {"XXH-32", create_xxh32},
};

constexpr Maker<ZeltAuthenticationMessageCode> kMacs[] = {
    {"HmacMD5", hmac<CryptoPP::Weak1::MD5>},
    {"HmacSHA1", hmac<CryptoPP::SHA1>},
    {"HmacSHA224", hmac<CryptoPP::SHA224>},
    {"HmacSHA256", hmac<CryptoPP::SHA256>},
    {"HmacSHA384", hmac<CryptoPP::SHA384>},
    {"HmacSHA512", hmac<CryptoPP::SHA512>},
    {"VmacAES", vmac<128>},
    {"VmacAES64", vmac<64>},
};

}  // namespace

std::unique_ptr<ZeltHashTransformation> ZeltHashTransformationFactory::create_hash(std::string_view name) {
    // Only case is ignored: "sha-256" is found, "SHA256" is not.
    for (const auto& hash : kHashes)
        if (_rt::equals_ignore_case(hash.name, name))
            return hash.create();
    throw ZeltNoSuchAlgorithmException(kSource, "No hash function for the given name as algorithm was not found.");
}

// The engine comes back without a key; until init has succeeded, update and digest throw.
std::unique_ptr<ZeltAuthenticationMessageCode> ZeltHashTransformationFactory::create_mac(std::string_view name) {
    for (const auto& mac : kMacs)
        if (_rt::equals_ignore_case(mac.name, name))
            return mac.create();
    throw ZeltNoSuchAlgorithmException(kSource, "No MAC function for the given name as algorithm was not found.");
}

}  // namespace zelt::security::_hash

#include "crypto/hash/authentication_code.h"

#include <cryptopp/cryptlib.h>

#include "crypto/exceptions.h"
#include "crypto/filter_utility.h"

namespace zelt::security::_hash {
namespace {

using crypto::call_library;

constexpr char kKeyingSource[] = "zelt::security::_hash::ZeltMessageAuthenticationCode";

}  // namespace

ZeltAuthenticationMessageCode::ZeltAuthenticationMessageCode(
    std::unique_ptr<CryptoPP::MessageAuthenticationCode> mac_engine, std::size_t tag_size)
    : ZeltHashTransformation(tag_size), mac_engine_(std::move(mac_engine)) {
    if (!mac_engine_)
        throw _rt::ZeltIllegalStateException(kKeyingSource);
}

ZeltAuthenticationMessageCode::~ZeltAuthenticationMessageCode() = default;

void ZeltAuthenticationMessageCode::init(const key::ZeltKey& key, ByteView iv) {
    if (!is_exactly<crypto::key::ZeltSecretKey>(key))
        throw ZeltInvalidKeyException(kKeyingSource);
    init(key.get_encoded(), iv);
}

// The key is set anew even when only the IV changes: after `Resynchronize` alone, the library's 64-bit VMAC may go on
// with the pad of the previous nonce.
void ZeltAuthenticationMessageCode::init(ByteView key, ByteView iv) {
    keyed_ = false;
    call_library(kKeyingSource, [&] {
        // Given an IV that it has no use for, an HMAC throws from a destructor, which ends the process.
        if (!iv.empty() && mac_engine_->IsResynchronizable())
            mac_engine_->SetKeyWithIV(key.data(), key.size(), iv.data(), iv.size());
        else
            mac_engine_->SetKey(key.data(), key.size());
    });
    keyed_ = true;
}

void ZeltAuthenticationMessageCode::reset() {
    call_library(kSource, [&] { mac_engine_->Restart(); });
}

void ZeltAuthenticationMessageCode::update(ByteView input) {
    check_keyed();
    call_library(kSource, [&] { mac_engine_->Update(input.data(), input.size()); });
}

void ZeltAuthenticationMessageCode::write_digest(std::uint8_t* output) {
    check_keyed();
    call_library(kSource, [&] { mac_engine_->TruncatedFinal(output, get_digest_size()); });
}

void ZeltAuthenticationMessageCode::check_keyed() const {
    if (!keyed_)
        throw _rt::ZeltIllegalStateException(kKeyingSource);
}

}  // namespace zelt::security::_hash

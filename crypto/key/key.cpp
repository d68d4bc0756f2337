/*
 * Copies keys and builds them from encoded specifications. A copied public key also gets a clone
 * of the attachment, and so does one made by clone(), which runs the copy constructor.
 */
#include "crypto/key/key.h"

#include "crypto/key/encoded_bytes.h"
#include "crypto/key/key_spec.h"

namespace zelt::security::key {
namespace {

constexpr char kSource[] = "zelt::security::ZeltKey";

}  // namespace

// By way of a new block: assigning the vector would leave the end of a longer key in place.
ZeltKey& ZeltKey::operator=(const ZeltKey& other) {
    // The copy is complete before the old block is let go, so self-assignment keeps the bytes.
    encoded_ = SecretBytes(other.encoded_);
    algorithm_ = other.algorithm_;
    return *this;
}

std::size_t ZeltKey::get_encoded(MutableByteView buffer) const {
    return copy_encoded(kSource, encoded_, buffer);
}

ZeltPublicKey::ZeltPublicKey(const ZeltPublicKey& other) : Cloneable(other) {
    clone_attachment_of(other);
}

ZeltPublicKey& ZeltPublicKey::operator=(const ZeltPublicKey& other) {
    // Without this test, self-assignment would replace the caller's own attachment with a clone of
    // it.
    if (this != &other) {
        ZeltKey::operator=(other);
        clone_attachment_of(other);
    }
    return *this;
}

void ZeltPublicKey::clone_attachment_of(const ZeltPublicKey& other) {
    // Destroys the clone that this key owned before, so a pointer to it from get_attachment must
    // no longer be used. A source without an attachment leaves both members null.
    cloned_attachment_ = other.attachment_ ? other.attachment_->clone() : nullptr;
    attachment_ = cloned_attachment_.get();
}

namespace _factory {

std::unique_ptr<ZeltPKCS8PrivateKey> ZeltPKCS8PrivateKey::from_key_spec(const spec::ZeltPKCS8EncodedKeySpec& spec,
                                                                        std::string algorithm) {
    return std::make_unique<ZeltPKCS8PrivateKey>(spec.get_encoded(), std::move(algorithm));
}

std::unique_ptr<ZeltX509PublicKey> ZeltX509PublicKey::from_key_spec(const spec::ZeltX509EncodedKeySpec& spec,
                                                                    std::string algorithm) {
    return std::make_unique<ZeltX509PublicKey>(spec.get_encoded(), std::move(algorithm));
}

}  // namespace _factory
}  // namespace zelt::security::key

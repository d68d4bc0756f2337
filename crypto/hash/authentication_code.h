#pragma once

#include <memory>

#include "crypto/hash/hash_transformation.h"
#include "crypto/key/key.h"

namespace CryptoPP {
class MessageAuthenticationCode;
}

namespace zelt::security::_hash {

/// One of the library's MACs as a hash engine. It throws `ZeltIllegalStateException` until it has a key.
class ZeltAuthenticationMessageCode final : public ZeltHashTransformation {
public:
    /// The tag size is given because the library's VMAC does not know its own until it has a key.
    ZeltAuthenticationMessageCode(std::unique_ptr<CryptoPP::MessageAuthenticationCode> mac_engine,
                                  std::size_t tag_size);
    ~ZeltAuthenticationMessageCode() override;

    /// Takes exactly a `ZeltSecretKey`. Only a VMAC uses the IV.
    void init(const key::ZeltKey& key, ByteView iv = {});
    /// Takes the encoded bytes of a key of any class.
    void init(ByteView key, ByteView iv = {});

    void reset() override;
    void update(ByteView input) override;

private:
    void write_digest(std::uint8_t* output) override;
    void check_keyed() const;

    std::unique_ptr<CryptoPP::MessageAuthenticationCode> mac_engine_;
    bool keyed_ = false;
};

}  // namespace zelt::security::_hash

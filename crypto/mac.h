#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/exceptions.h"
#include "crypto/hash/authentication_code.h"
#include "crypto/key/key.h"
#include "crypto/message_digest.h"

namespace zelt::crypto {

/// A message authentication code: `init`, then `update` and `do_final` for each message. An HMAC keeps its key from
/// message to message; a VMAC needs a new `init` with a fresh IV for each. One thread at a time.
class ZeltMac {
public:
    /// "HmacMD5", "HmacSHA1", "HmacSHA224", "HmacSHA256", "HmacSHA384", "HmacSHA512", "VmacAES" or "VmacAES64", in
    /// whatever case; others throw `ZeltIllegalArgumentException`. `use_engine` has the library compute an HMAC too.
    static std::unique_ptr<ZeltMac> get_instance(std::string_view algorithm, bool use_engine = false);
    /// Without an engine, an HMAC over two message digests.
    ZeltMac(std::string_view algorithm, std::unique_ptr<security::_hash::ZeltAuthenticationMessageCode> engine);

    static bool is_supported_name(std::string_view name) noexcept { return is_hmac_name(name) || is_vmac_name(name); }
    static bool is_hmac_name(std::string_view name) noexcept;
    static bool is_vmac_name(std::string_view name) noexcept;
    static std::string_view get_digest_name(std::string_view hmac_name);
    static bool is_equal(ByteView left, ByteView right) noexcept { return equal_in_constant_time(left, right); }

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    std::size_t get_mac_length() const;

    /// The key is exactly a `ZeltSecretKey`. The IV is the nonce of a VMAC, 1 to 16 bytes; an HMAC ignores it.
    void init(const security::key::ZeltKey& key, ByteView iv = {});
    void update(ByteView input);
    /// Feeds `input`, writes the MAC and returns its length.
    std::size_t do_final(ByteView input, MutableByteView output);
    /// Drops what was fed and keeps the key.
    void reset();

private:
    void check_initialized() const;
    void set_hmac_key(const security::key::ZeltKey& key);
    std::size_t finish_hmac(ByteView input, MutableByteView output);

    std::string algorithm_;
    bool initialized_ = false;
    std::unique_ptr<security::_hash::ZeltAuthenticationMessageCode> engine_;

    // Only without an engine.
    std::unique_ptr<security::ZeltMessageDigest> outer_digest_;
    std::unique_ptr<security::ZeltMessageDigest> inner_digest_;
    SecretBytes opad_key_;
    SecretBytes ipad_key_;
};

}  // namespace zelt::crypto

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/cipher_mode.h"
#include "crypto/exceptions.h"
#include "crypto/hardware_availability.h"
#include "crypto/key/key.h"

namespace zelt::crypto {

namespace _filter {
class ZeltStreamTransformationFilter;
}

/// Encrypts or decrypts one message after another: `init`, any number of `update`, `do_final`. Initialising again with
/// the same key keeps the key schedule. One thread at a time.
///
/// Bad padding and a bad tag throw `ZeltStdException` from `do_final`: trust nothing of `update` until that returns.
class ZeltCipher {
public:
    using enum CipherMode;

    /// By "algorithm/mode/padding", in whatever case: AES, DESede, DES or Blowfish in ECB or CBC with PKCS5Padding or
    /// NoPadding, or in CTR with NoPadding; "AES/GCM/NoPadding"; "RSA/ECB/PKCS1Padding".
    static std::unique_ptr<ZeltCipher> get_instance(std::string_view transformation);
    static ZeltCipherHardwareAvailability get_hardware_availability();

    ZeltCipher();
    explicit ZeltCipher(std::unique_ptr<_filter::ZeltStreamTransformationFilter> filter);
    ~ZeltCipher();

    const std::string& get_algorithm() const;
    /// For RSA, the longest plaintext.
    std::size_t get_block_size() const;
    /// Copies the IV of the last initialisation, if the mode has one.
    void get_iv(MutableByteView buffer) const;
    /// The least room that `do_final` accepts. Encryption needs more for a block of pure padding and for the GCM tag.
    std::size_t get_output_size(std::size_t input_size) const;
    bool is_aead() const;

    /// The IV is one block long, in GCM too; ECB and RSA take none.
    void init(CipherMode mode, const security::key::ZeltKey& key, ByteView iv = {});
    /// GCM only. The tag follows the ciphertext, unless decryption is given it here together with associated data.
    void init_with_params(CipherMode mode, const security::key::ZeltKey& key, ByteView iv, ByteView associated_data,
                          ByteView tag = {});

    // Both return the bytes written; what `update` holds back, or has no room for, comes out later. Input and output
    // may overlap.
    std::size_t update(ByteView input, MutableByteView output);
    std::size_t do_final(ByteView input, MutableByteView output);

private:
    _filter::ZeltStreamTransformationFilter& filter() const;

    std::unique_ptr<_filter::ZeltStreamTransformationFilter> filter_;
};

}  // namespace zelt::crypto

#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "crypto/cipher_mode.h"
#include "crypto/filter_utility.h"
#include "crypto/hardware_availability.h"
#include "crypto/key/key.h"

namespace CryptoPP {
class AuthenticatedSymmetricCipher;
class Filter;
class PK_Decryptor;
class PK_Encryptor;
class RandomNumberGenerator;
class StreamTransformation;
}  // namespace CryptoPP

namespace zelt::crypto::_filter {

/// One transformation behind a `ZeltCipher`, whose operations these are. For each message the derived class keys one
/// of the library's ciphers; this class streams the data through a library filter built over it. A cipher without
/// blocks takes a message that comes whole to `do_final` itself, and gets a filter only when `update` needs one.
class ZeltStreamTransformationFilter {
public:
    virtual ~ZeltStreamTransformationFilter();

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    virtual std::size_t get_block_size() const = 0;
    virtual void get_iv(MutableByteView) const {}
    virtual std::size_t get_output_size(std::size_t input_size) const = 0;
    virtual bool is_aead() const noexcept { return false; }

    virtual void init(CipherMode mode, const security::key::ZeltKey& key, ByteView iv) = 0;
    virtual void init_with_params(CipherMode mode, const security::key::ZeltKey& key, ByteView iv,
                                  ByteView associated_data, ByteView tag);

    std::size_t update(ByteView input, MutableByteView output);
    std::size_t do_final(ByteView input, MutableByteView output);

protected:
    /// `source` is the derived class's name in what it throws.
    ZeltStreamTransformationFilter(const char* source, std::string algorithm);

    const char* source() const noexcept { return source_; }
    /// Input that has not come out yet.
    std::size_t pending() const noexcept { return given_ > taken_ ? given_ - taken_ : 0; }
    void check_initialized(_rt::Origin origin) const;
    /// Refuses a value that is neither mode.
    bool is_encryption(CipherMode mode) const;

    // Each starts a message. The library objects must live until the next one starts.
    void set_stream_filter(CryptoPP::StreamTransformation& cipher, impl::Padding padding);
    void set_stream_cipher(CryptoPP::StreamTransformation& cipher);
    void set_pk_encryptor(CryptoPP::RandomNumberGenerator& random, const CryptoPP::PK_Encryptor& encryptor);
    void set_pk_decryptor(CryptoPP::RandomNumberGenerator& random, const CryptoPP::PK_Decryptor& decryptor);
    void set_aead_encryption(CryptoPP::AuthenticatedSymmetricCipher& cipher, ByteView associated_data);
    void set_aead_decryption(CryptoPP::AuthenticatedSymmetricCipher& cipher, ByteView associated_data, ByteView tag);

private:
    template <class Build>
    void start_message(Build build);
    std::unique_ptr<CryptoPP::Filter> build_filter() const;
    CryptoPP::Filter& get_filter();
    void put_input(ByteView input);
    void finish_input();
    std::size_t take_output(MutableByteView output);
    bool takes_directly(ByteView input, MutableByteView output) const;
    std::size_t transform_directly(ByteView input, MutableByteView output);
    void authenticate_associated_data();

    const char* source_;
    std::string algorithm_;
    bool initialized_ = false;
    std::unique_ptr<CryptoPP::Filter> filter_;
    // The cipher of a message that may bypass the filter; `aead_` is the same one when it authenticates.
    CryptoPP::StreamTransformation* direct_ = nullptr;
    CryptoPP::AuthenticatedSymmetricCipher* aead_ = nullptr;
    bool encrypting_ = false;
    Bytes associated_data_;
    Bytes tag_;  ///< Given before the ciphertext; else the tag ends the input.
    std::size_t given_ = 0;
    std::size_t taken_ = 0;
    bool awaits_tag_ = false;  ///< Decrypting with associated data, and the tag ends the input.
};

/// Asks the library what it has found in the processor.
class ZeltStreamTransformationHardwareAvailability : public ZeltCipherHardwareAvailability {
public:
    using ZeltCipherHardwareAvailability::ZeltCipherHardwareAvailability;
    static ZeltStreamTransformationHardwareAvailability get_instance();
};

}  // namespace zelt::crypto::_filter

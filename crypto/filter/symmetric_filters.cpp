/*
 * Provides the block cipher filters for AES, triple DES, DES and Blowfish. A factory for each
 * cipher compares the mode name with a list of ModeFilter types and constructs the match with the
 * given padding. On init the filter checks and stores the IV, keys the engine for the wanted
 * direction and passes it to the base class, which then moves the data. The mode structs hold
 * constants that steer this at compile time: whether there is an IV, whether data is handled in
 * whole blocks, and whether the mode authenticates.
 */
#include <algorithm>
#include <array>

#include <cryptopp/aes.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/gcm.h>
#include <cryptopp/modes.h>

#include "crypto/exceptions.h"
#include "crypto/filter/filter_factory.h"
#include "runtime/core/strings.h"

namespace zelt::crypto::_filter {
namespace impl {
namespace {

using _rt::ZeltIllegalArgumentException;
using CryptoPP::AES;
using CryptoPP::Blowfish;
using CryptoPP::DES;
using CryptoPP::DES_EDE3;
using security::ZeltInvalidKeyException;
using security::key::ZeltKey;

struct Ecb {
    static constexpr std::string_view kName = "ECB";
    static constexpr bool kHasIv = false, kWholeBlocks = true, kAuthenticated = false;
    template <class Cipher>
    using Over = CryptoPP::ECB_Mode<Cipher>;
};

struct Cbc {
    static constexpr std::string_view kName = "CBC";
    static constexpr bool kHasIv = true, kWholeBlocks = true, kAuthenticated = false;
    template <class Cipher>
    using Over = CryptoPP::CBC_Mode<Cipher>;
};

// A key stream gives one byte out for each byte in, so kWholeBlocks is false; that rules out
// padding and sends the cipher to set_stream_cipher.
struct Ctr {
    static constexpr std::string_view kName = "CTR";
    static constexpr bool kHasIv = true, kWholeBlocks = false, kAuthenticated = false;
    template <class Cipher>
    using Over = CryptoPP::CTR_Mode<Cipher>;
};

struct Gcm {
    static constexpr std::string_view kName = "GCM";
    static constexpr bool kHasIv = true, kWholeBlocks = false, kAuthenticated = true;
    template <class Cipher>
    using Over = CryptoPP::GCM<Cipher>;
};

/// One direction of a cipher. It remembers its key, since a session changes only the IV from message to message.
template <class Engine>
class KeyedEngine {
public:
    Engine& start(ByteView key, ByteView iv) {
        // A first or changed key sets up the engine in full. With key K and IV A, then K and IV B,
        // the second call only resynchronizes. The same key without an IV, as in ECB, needs
        // nothing, since that mode carries no state from block to block.
        if (key_.empty() || !equal_in_constant_time(key, key_))
            set_key(key, iv);
        else if (!iv.empty())
            engine_.Resynchronize(iv.data(), static_cast<int>(iv.size()));
        return engine_;
    }

private:
    void set_key(ByteView key, ByteView iv) {
        wipe(key_);
        if (iv.empty())
            engine_.SetKey(key.data(), key.size(), CryptoPP::g_nullNameValuePairs);
        else
            engine_.SetKeyWithIV(key.data(), key.size(), iv.data(), iv.size());
        // Stored only after the engine has accepted the key. If SetKey throws, the refused key is
        // not remembered, and a later start with it tries to set it again instead of skipping the
        // step.
        key_ = secret_copy_of(key);
    }

    Engine engine_;
    SecretBytes key_;
};

/// A block cipher in one mode of operation.
template <class Mode, class Cipher, _rt::TypeText Source>
class ModeFilter final : public ZeltStreamTransformationFilter {
public:
    static constexpr std::string_view kMode = Mode::kName;

    explicit ModeFilter(Padding padding)
        : ZeltStreamTransformationFilter(
              Source.text, ZeltFilterUtility::make_transformation_text(Cipher::StaticAlgorithmName(), kMode, padding)),
          padding_(padding) {
        // Concerns CTR and GCM, which work on input of any length. Throwing in the constructor
        // means that no filter with such a pair comes into being.
        if (!Mode::kWholeBlocks && padding != Padding::kNone)
            throw ZeltNoSuchPaddingException(source(),
                                             "The given padding rather than NoPadding is not supported ont CTR mode.");
    }

    std::size_t get_block_size() const override { return kBlockSize; }
    bool is_aead() const noexcept override { return Mode::kAuthenticated; }

    // Returns the IV given at the last init, not the chaining value or counter reached since. In
    // ECB iv_ has no elements, so an empty buffer will do; a longer buffer is filled only at its
    // start.
    void get_iv(MutableByteView buffer) const override {
        if (buffer.size() < iv_.size())
            throw ZeltShortBufferException(source(), wrong_iv_text());
        std::ranges::copy(iv_, buffer.begin());
    }

    std::size_t get_output_size(std::size_t input_size) const override {
        check_initialized(source());
        // In whole-block modes the input still held by the filter counts too, since do_final can
        // release it along with the new data. The other modes report the input size alone; for GCM
        // the base class checks the room for the tag itself.
        return Mode::kWholeBlocks ? ZeltFilterUtility::output_block_multiple(pending(), input_size, kBlockSize)
                                  : input_size;
    }

    void init(CipherMode mode, const ZeltKey& key, ByteView iv) override {
        if constexpr (Mode::kAuthenticated) {
            // With no associated data and no tag passed on, decryption expects the tag in the last
            // 16 bytes of the input.
            init_with_params(mode, key, iv, {}, {});
        } else {
            // Must come before start, which reads the IV from iv_.
            accept(key, iv);
            if (is_encryption(mode))
                set_stream(start(encryption_, key));
            else
                set_stream(start(decryption_, key));
        }
    }

    void init_with_params(CipherMode mode, const ZeltKey& key, ByteView iv, ByteView associated_data,
                          ByteView tag) override {
        if constexpr (Mode::kAuthenticated) {
            accept(key, iv);
            if (is_encryption(mode))
                set_aead_encryption(start(encryption_, key), associated_data);
            else
                set_aead_decryption(start(decryption_, key), associated_data, tag);
        } else {
            ZeltStreamTransformationFilter::init_with_params(mode, key, iv, associated_data, tag);
        }
    }

private:
    using Engines = typename Mode::template Over<Cipher>;

    static constexpr std::size_t kBlockSize = Cipher::BLOCKSIZE;

    static std::string wrong_iv_text() {
        return Mode::kHasIv ? _rt::format_text("Invalid IV vector size (not %zu in bytes).", kBlockSize)
                            : "ECB dose not use IV.";
    }

    void accept(const ZeltKey& key, ByteView iv) {
        // The IV must be exactly one block: 16 bytes for AES, 8 for the other ciphers, and none in
        // ECB. A 12-byte IV is therefore refused in GCM as well. Both checks precede the copy, so
        // a refused call leaves iv_ unchanged.
        if (iv.size() != iv_.size())
            throw ZeltIllegalArgumentException(source(), wrong_iv_text());
        if (!security::is_exactly<key::ZeltSecretKey>(key))
            throw ZeltInvalidKeyException(source(), "The given key object is not for symmetric cipher.");
        std::copy_n(iv.begin(), iv_.size(), iv_.begin());
    }

    void set_stream(CryptoPP::StreamTransformation& cipher) {
        if constexpr (Mode::kWholeBlocks)
            set_stream_filter(cipher, padding_);
        else
            set_stream_cipher(cipher);
    }

    template <class Engine>
    Engine& start(KeyedEngine<Engine>& engine, const ZeltKey& key) {
        // The lambda must spell out its reference return type. Without it the engine would be
        // returned by value, and the base class would be given a copy instead of the member that
        // has to outlive the message.
        return call_library<ZeltInvalidKeyException>(source(),
                                                     [&]() -> Engine& { return engine.start(key.get_encoded(), iv_); });
    }

    Padding padding_;
    // One block in GCM too, where 12 bytes are usual: the wire format has 16.
    std::array<std::uint8_t, Mode::kHasIv ? kBlockSize : 0> iv_{};
    // Each direction has its own engine and remembers its own key, so alternating between
    // encryption and decryption under one key does not set the key again.
    KeyedEngine<typename Engines::Encryption> encryption_;
    KeyedEngine<typename Engines::Decryption> decryption_;
};

using ZeltECB_AESFilter = ModeFilter<Ecb, AES, "zelt::crypto::_filter::impl::ZeltECB_AESFilter">;
using ZeltCBC_AESFilter = ModeFilter<Cbc, AES, "zelt::crypto::_filter::impl::ZeltCBC_AESFilter">;
using ZeltCTR_AESFilter = ModeFilter<Ctr, AES, "zelt::crypto::_filter::impl::ZeltCTR_AESFilter">;
using ZeltGCM_AESFilter = ModeFilter<Gcm, AES, "zelt::crypto::_filter::impl::ZeltGCM_AESFilter">;
using ZeltECB_DES_EDE3Filter = ModeFilter<Ecb, DES_EDE3, "zelt::crypto::_filter::impl::ZeltECB_DES_EDE3Filter">;
using ZeltCBC_DES_EDE3Filter = ModeFilter<Cbc, DES_EDE3, "zelt::crypto::_filter::impl::ZeltCBC_DES_EDE3Filter">;
using ZeltCTR_DES_EDE3Filter = ModeFilter<Ctr, DES_EDE3, "zelt::crypto::_filter::impl::ZeltCTR_DES_EDE3Filter">;
using ZeltECB_DESFilter = ModeFilter<Ecb, DES, "zelt::crypto::_filter::impl::ZeltECB_DESFilter">;
using ZeltCBC_DESFilter = ModeFilter<Cbc, DES, "zelt::crypto::_filter::impl::ZeltCBC_DESFilter">;
using ZeltCTR_DESFilter = ModeFilter<Ctr, DES, "zelt::crypto::_filter::impl::ZeltCTR_DESFilter">;
using ZeltECB_BlowfishFilter = ModeFilter<Ecb, Blowfish, "zelt::crypto::_filter::impl::ZeltECB_BlowfishFilter">;
using ZeltCBC_BlowfishFilter = ModeFilter<Cbc, Blowfish, "zelt::crypto::_filter::impl::ZeltCBC_BlowfishFilter">;
using ZeltCTR_BlowfishFilter = ModeFilter<Ctr, Blowfish, "zelt::crypto::_filter::impl::ZeltCTR_BlowfishFilter">;

/// The one of the filters that works in `mode`.
template <class Filter, class... Others>
FilterPointer create_one_of(_rt::Origin origin, std::string_view mode, std::string_view padding) {
    // Tries the first type and then recurses on the rest. For AES, "ctr" fails against ECB and CBC
    // and matches at the third step. The padding is parsed only after a match, so an unsupported
    // mode is reported ahead of a bad padding.
    if (_rt::equals_ignore_case(mode, Filter::kMode))
        return std::make_unique<Filter>(ZeltFilterUtility::padding_code(padding));
    // This has to be decided at compile time: with no types left, the recursive call would have no
    // Filter argument and would not compile.
    if constexpr (sizeof...(Others) > 0)
        return create_one_of<Others...>(origin, mode, padding);
    else
        throw security::ZeltNoSuchAlgorithmException(origin, "The given mode is not supported.");
}

}  // namespace
}  // namespace impl

// GCM is listed for AES alone, because the mode needs a 16-byte block and the other three ciphers
// have blocks of 8.
FilterPointer ZeltAESFilterFactory::create(std::string_view mode, std::string_view padding) {
    return impl::create_one_of<impl::ZeltECB_AESFilter, impl::ZeltCBC_AESFilter, impl::ZeltCTR_AESFilter,
                               impl::ZeltGCM_AESFilter>("zelt::crypto::_filter::ZeltAESFilterFactory", mode, padding);
}

FilterPointer ZeltDES_EDE3FilterFactory::create(std::string_view mode, std::string_view padding) {
    return impl::create_one_of<impl::ZeltECB_DES_EDE3Filter, impl::ZeltCBC_DES_EDE3Filter,
                               impl::ZeltCTR_DES_EDE3Filter>("zelt::crypto::_filter::ZeltDES_EDE3FilterFactory", mode,
                                                             padding);
}

FilterPointer ZeltDESFilterFactory::create(std::string_view mode, std::string_view padding) {
    return impl::create_one_of<impl::ZeltECB_DESFilter, impl::ZeltCBC_DESFilter, impl::ZeltCTR_DESFilter>(
        "zelt::crypto::_filter::ZeltDESFilterFactory", mode, padding);
}

// Blowfish takes keys of varying length. No length is checked in these filters; the library does
// that when the key is set.
FilterPointer ZeltBlowfishFilterFactory::create(std::string_view mode, std::string_view padding) {
    return impl::create_one_of<impl::ZeltECB_BlowfishFilter, impl::ZeltCBC_BlowfishFilter,
                               impl::ZeltCTR_BlowfishFilter>("zelt::crypto::_filter::ZeltBlowfishFilterFactory", mode,
                                                             padding);
}

}  // namespace zelt::crypto::_filter

/*
 * Implements the MurmurHash3 and xxHash engines behind the ZeltHashTransformation interface and
 * hands them out through factory functions. The Murmur classes finish a whole hash in each update
 * and keep only its result, so the way a message is cut into updates changes the digest. The
 * XxHash template instead feeds a streaming state, where the cuts do not matter. The base's digest
 * checks the buffer before it calls write_digest.
 */
#include "crypto/hash/fast_hashes.h"

#include <algorithm>
#include <array>
#include <bit>

#include <xxhash.h>

#include "crypto/exceptions.h"
#include "runtime/core/std/binary.h"

namespace zelt::security::_hash {
namespace {

class Murmur32 final : public ZeltHashTransformation {
public:
    Murmur32() : ZeltHashTransformation(sizeof(state_)) {}

    void reset() override { state_ = 0; }
    void update(ByteView input) override { state_ = zelt_murmurhash3_x86_32(input, state_); }

private:
    void write_digest(std::uint8_t* output) override { store_little_endian(output, state_); }

    std::uint32_t state_ = 0;
};

/// Each of the four lanes is seeded with its own word of the state, so one update gives the published hash of seed 0.
class Murmur128 final : public ZeltHashTransformation {
public:
    Murmur128() : ZeltHashTransformation(kBlockSize) {}

    void reset() override { state_ = {}; }

    void update(ByteView input) override {
        const auto length = static_cast<std::uint32_t>(input.size());
        for (; input.size() >= kBlockSize; input = input.subspan(kBlockSize))
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                const std::uint32_t mixed = std::rotl(state_[lane] ^ scramble(input.data(), lane), kRotations[lane]);
                // Lanes must run in ascending order: lane 3 wraps round to lane 0, which already
                // holds its new value from this block.
                state_[lane] = (mixed + state_[(lane + 1) % kLanes]) * 5 + kAddends[lane];
            }

        // Zero padding keeps the loads in bounds, and a zero word scrambles to zero. Of 20 bytes,
        // 16 go through the loop and 4 reach lane 0 here; lanes 1 to 3 are only XORed with the
        // length, 20.
        std::array<std::uint8_t, kBlockSize> tail{};
        std::ranges::copy(input, tail.begin());
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            state_[lane] ^= scramble(tail.data(), lane) ^ length;

        add_lanes();
        std::ranges::transform(state_, state_.begin(), avalanche);
        add_lanes();
    }

private:
    static constexpr std::size_t kLanes = 4;
    static constexpr std::size_t kBlockSize = kLanes * sizeof(std::uint32_t);
    static constexpr std::uint32_t kFactors[] = {0x239b961b, 0xab0e9789, 0x38b34ae5, 0xa1e38b93};
    static constexpr std::uint32_t kAddends[] = {0x561ccd1b, 0x0bcaa747, 0x96cd1c35, 0x32ac3b17};
    static constexpr int kInputRotations[] = {15, 16, 17, 18};
    static constexpr int kRotations[] = {19, 17, 15, 13};

    static std::uint32_t scramble(const std::uint8_t* block, std::size_t lane) {
        const auto word = load_little_endian<std::uint32_t>(block + lane * sizeof(std::uint32_t));
        return std::rotl(word * kFactors[lane], kInputRotations[lane]) * kFactors[(lane + 1) % kLanes];
    }

    static std::uint32_t avalanche(std::uint32_t word) {
        word = (word ^ word >> 16) * 0x85ebca6b;
        word = (word ^ word >> 13) * 0xc2b2ae35;
        return word ^ word >> 16;
    }

    // Lane 0 becomes the sum of the four lanes before the others add it, modulo 2^32: 1, 2, 3, 4
    // turns into 10, 12, 13, 14.
    void add_lanes() {
        state_[0] += state_[1] + state_[2] + state_[3];
        for (std::size_t lane = 1; lane < kLanes; ++lane)
            state_[lane] += state_[0];
    }

    void write_digest(std::uint8_t* output) override {
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            store_little_endian(output + lane * sizeof(std::uint32_t), state_[lane]);
    }

    std::array<std::uint32_t, kLanes> state_{};
};

template <std::unsigned_integral Value>
void store_canonical(std::uint8_t* output, Value value) {
    store_big_endian(output, value);
}

// The canonical form puts the high half first, so the 16 bytes read as one big-endian number.
void store_canonical(std::uint8_t* output, XXH128_hash_t value) {
    store_big_endian(output, value.high64);
    store_big_endian(output + sizeof(value.high64), value.low64);
}

/// One of xxHash's streaming interfaces, given by its five functions.
template <auto Create, auto Free, auto Reset, auto Update, auto Digest>
class XxHash final : public ZeltHashTransformation {
public:
    // sizeof does not evaluate the call, so Digest is not run on the null; its result type gives
    // 4, 8 or 16 bytes.
    XxHash() : ZeltHashTransformation(sizeof(Digest(nullptr))) {
        if (!state_)
            throw _rt::ZeltStdException(kSource, std::bad_alloc());
        // xxHash needs a reset between creating a state and the first update; the null check has
        // to come before it.
        reset();
    }

    void reset() override {
        // The XXH3 resets take the state alone, while those of XXH32 and XXH64 also want a seed.
        if constexpr (std::is_invocable_v<decltype(Reset), State*>)
            Reset(state_.get());
        else
            Reset(state_.get(), /*seed=*/0);
    }

    void update(ByteView input) override {
        // An empty view may carry a null pointer, so it is not passed to the library.
        if (!input.empty() && Update(state_.get(), input.data(), input.size()) != XXH_OK)
            throw ZeltDigestException(kSource, "Resetting xxHash was failed.");
    }

private:
    using State = std::remove_pointer_t<decltype(Create())>;

    void write_digest(std::uint8_t* output) override { store_canonical(output, Digest(state_.get())); }

    std::unique_ptr<State, decltype(Free)> state_{Create(), Free};
};

}  // namespace

std::unique_ptr<ZeltHashTransformation> create_murmur32() {
    return std::make_unique<Murmur32>();
}

std::unique_ptr<ZeltHashTransformation> create_murmur128() {
    return std::make_unique<Murmur128>();
}

std::unique_ptr<ZeltHashTransformation> create_xxh32() {
    return std::make_unique<XxHash<XXH32_createState, XXH32_freeState, XXH32_reset, XXH32_update, XXH32_digest>>();
}

std::unique_ptr<ZeltHashTransformation> create_xxh64() {
    return std::make_unique<XxHash<XXH64_createState, XXH64_freeState, XXH64_reset, XXH64_update, XXH64_digest>>();
}

std::unique_ptr<ZeltHashTransformation> create_xxh3() {
    return std::make_unique<
        XxHash<XXH3_createState, XXH3_freeState, XXH3_64bits_reset, XXH3_64bits_update, XXH3_64bits_digest>>();
}

// Both XXH3 widths share one state type, so the compiler would accept a mix of their functions;
// reset, update and digest must come from the same width.
std::unique_ptr<ZeltHashTransformation> create_xxh128() {
    return std::make_unique<
        XxHash<XXH3_createState, XXH3_freeState, XXH3_128bits_reset, XXH3_128bits_update, XXH3_128bits_digest>>();
}

}  // namespace zelt::security::_hash

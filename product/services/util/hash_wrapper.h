#pragma once

#include <memory>
#include <string>

#include "crypto/checksum.h"
#include "crypto/message_digest.h"

namespace _kiv::util {

/// Owns a message digest, a checksum or a non-cryptographic hash, and gives the three one interface. One thread at a
/// time. After `release`, using it is an internal error.
class KivuHashWrapper {
public:
    /// Any of the three kinds.
    using Engine = zelt::security::_hash::NamedHash;

    /// Throws `ZeltNullPointerException` without an engine.
    explicit KivuHashWrapper(std::unique_ptr<Engine> engine);
    static std::unique_ptr<KivuHashWrapper> create(std::unique_ptr<Engine> engine);

    /// The same algorithm, with nothing fed to it yet.
    std::unique_ptr<KivuHashWrapper> clone() const;

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    std::size_t get_length() const { return engine().get_digest_size(); }

    void reset() { engine().reset(); }
    void update(zelt::ByteView input) { engine().update(input); }
    /// Returns the bytes written, and throws for a short buffer. A checksum is written in big-endian order.
    std::size_t digest(zelt::MutableByteView output);
    /// `digest` for a wrapper that must hold a checksum.
    std::size_t checksum_digest(zelt::MutableByteView output);

    void release() noexcept { engine_.reset(); }

private:
    Engine& engine() const;

    std::unique_ptr<Engine> engine_;
    std::string algorithm_;
};

}  // namespace _kiv::util

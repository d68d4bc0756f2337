#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "crypto/exceptions.h"
#include "crypto/hash/hash_transformation.h"

namespace zelt::security::_hash {

/// What message digests, checksums and non-cryptographic hashes share: an engine, and its name as the caller spelled
/// it. One thread at a time.
class NamedHash {
public:
    NamedHash(std::string_view algorithm, std::unique_ptr<ZeltHashTransformation> engine);
    virtual ~NamedHash() = default;

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    std::size_t get_digest_size() const noexcept { return engine_->get_digest_size(); }
    void reset() { engine_->reset(); }
    void update(ByteView input) { engine_->update(input); }
    /// Returns the bytes written. A short buffer throws and keeps the message.
    virtual std::size_t digest(MutableByteView output) { return engine_->digest(output); }

protected:
    static bool is_among(std::span<const std::string_view> names, std::string_view name) noexcept;

private:
    std::string algorithm_;
    std::unique_ptr<ZeltHashTransformation> engine_;
};

}  // namespace zelt::security::_hash

#pragma once

#include <cstddef>

#include "product/services/ipc/shared_data.h"
#include "runtime/core/bytes.h"

namespace _kiv::proto {

/// Names a session, so that its secondary channels can find it. Identifiers compare as big-endian numbers: leading
/// zero bytes make no difference.
class KivpSessionIdentifier final : public ipc::RefusesTransfer<"_kiv::proto::KivpSessionIdentifier"> {
public:
    static constexpr std::size_t kGeneratedLength = 128;

    explicit KivpSessionIdentifier(zelt::ByteView bytes) : bytes_(zelt::copy_of(bytes)) {}
    /// One that nobody can guess.
    static KivpSessionIdentifier generate();

    std::size_t get_length() const noexcept { return bytes_.size(); }
    zelt::ByteView get_bytes() const noexcept { return bytes_; }
    /// Throws `ZeltInsufficientBufferException` when the destination is too short.
    void copy_to(zelt::MutableByteView destination) const;

    bool less(const KivpSessionIdentifier& other) const noexcept;
    bool operator==(const KivpSessionIdentifier& other) const noexcept { return !less(other) && !other.less(*this); }

private:
    zelt::Bytes bytes_;
};

}  // namespace _kiv::proto

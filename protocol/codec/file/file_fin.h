#pragma once

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// Closes the data of one file: its size, and a digest of its content if the algorithm is above 1.
class KivpStructFileFin final : public ValueStructure<"FileFin", KivpStructFileFin> {
public:
    static constexpr std::size_t kMaxDigestLength = 256;

    KIV_FIELD(std::uint64_t, get_file_size, set_file_size, file_size_);

    /// Throws `KivpStructException` unless there are 1 to 256 bytes.
    void set_digest(std::uint8_t algorithm, ByteView digest);
    std::uint8_t get_digest_algorithm() const noexcept { return algorithm_; }
    /// The length in bytes, less one.
    std::uint8_t get_digest_units() const noexcept {
        return digest_.empty() ? 0 : static_cast<std::uint8_t>(digest_.size() - 1);
    }
    /// Empty when no digest is sent.
    ByteView get_digest() const noexcept;
    std::size_t get_digest_length() const noexcept { return get_digest().size(); }
    std::size_t get_digest_bits() const noexcept { return get_digest_length() * 8; }

    void code(Fields& io);

private:
    void read_digest(Fields& io);

    std::uint8_t algorithm_ = 0;
    std::uint64_t file_size_ = 0;
    Bytes digest_;
};

class KivpStructFileFinExtensionBody final
    : public Body<"FileFin", body_type::kFileFin, Length::kPadded, Trace::kElided, Complaint::kSize> {
public:
    KIV_SET(set_file_fin_file_size, fin_, set_file_size, std::uint64_t);
    KIV_GET(get_file_fin_file_size, fin_, get_file_size);
    KIV_SET_TYPED(set_file_fin_digest, fin_, set_digest);
    KIV_GET(get_file_fin_digest_algorithm, fin_, get_digest_algorithm);
    KIV_GET(get_file_fin_digest_units, fin_, get_digest_units);
    KIV_GET(get_file_fin_digest, fin_, get_digest);
    KIV_GET(get_file_fin_digest_length, fin_, get_digest_length);
    KIV_GET(get_file_fin_digest_bits, fin_, get_digest_bits);

private:
    void code(Fields& io) override { io(fin_); }

    KivpStructFileFin fin_;
};

}  // namespace _kiv::proto::msg::_struct::body

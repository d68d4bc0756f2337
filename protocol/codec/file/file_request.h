#pragma once

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// Asks for the transfer of one file. A `set_` announces its field in the flags, an `assign_` or `store_` does not.
class KivpStructFileRequestExtensionBody final
    : public Body<"FileRequest", body_type::kFileRequest, Length::kOpen, Trace::kElided>,
      public FlagByte {
public:
    static constexpr std::uint8_t kHasFileSize = 0x01;
    static constexpr std::uint8_t kHasSecondValue = 0x02;
    static constexpr std::uint8_t kHasDigest = 0x04;
    static constexpr std::uint8_t kHasSecondPath = 0x20;
    // The switches of `set_path`.
    static constexpr std::uint8_t kPathSwitch1 = 0x80;
    static constexpr std::uint8_t kPathSwitch2 = 0x40;
    static constexpr std::uint8_t kPathSwitch3 = 0x10;
    static constexpr std::uint8_t kPathSwitch4 = 0x08;

    KIV_FIELD(std::uint8_t, get_kind, set_kind, kind_);
    bool is_kind(std::uint8_t kind) const noexcept { return kind_ == kind; }
    void clear_kind() noexcept { kind_ = 0; }

    /// The bytes are kept and sent only for an algorithm above 1. Throws `KivpStructException` above 256 bytes.
    void set_digest(std::uint8_t algorithm, ByteView digest);
    std::uint8_t get_digest_algorithm() const noexcept { return digest_algorithm_; }
    /// The length in bytes, less one.
    std::uint8_t get_digest_units() const noexcept { return digest_units_; }
    std::size_t get_digest_length() const noexcept { return digest_units_ + std::size_t{1}; }
    std::size_t get_digest_bits() const noexcept { return get_digest_length() * 8; }
    ByteView get_digest() const noexcept { return digest_; }

    void set_file_attribute(std::uint8_t type, ByteView attribute);
    std::uint8_t get_file_attribute_type() const noexcept { return attribute_type_; }
    KIV_STRING(get_file_attribute, get_file_attribute_length, attribute_);

    /// `switches` are added to the flags.
    void set_path(std::uint8_t type, ByteView path, std::uint8_t switches = 0);
    std::uint8_t get_path_type() const noexcept { return path_type_; }
    KIV_STRING(get_path, get_path_length, path_);

    void assign_second_path(ByteView path) { store(second_path_, path); }
    void set_second_path(ByteView path);
    KIV_STRING(get_second_path, get_second_path_length, second_path_);

    KIV_FIELD(std::uint64_t, get_file_size, store_file_size, file_size_);
    bool has_file_size() const noexcept { return has_flags(kHasFileSize); }
    void set_file_size(std::uint64_t size) noexcept { set_optional(file_size_, kHasFileSize, size); }
    void clear_file_size() noexcept { set_optional(file_size_, kHasFileSize, std::nullopt); }

    KIV_FIELD(std::uint64_t, get_second_value, store_second_value, second_value_);
    bool has_second_value() const noexcept { return has_flags(kHasSecondValue); }
    void set_second_value(std::uint64_t value) noexcept { set_optional(second_value_, kHasSecondValue, value); }
    void clear_second_value() noexcept { set_optional(second_value_, kHasSecondValue, std::nullopt); }

private:
    void set_optional(std::uint64_t& field, std::uint8_t flag, std::optional<std::uint64_t> value) noexcept;
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override;

    std::uint8_t kind_ = 0;
    std::uint8_t digest_algorithm_ = 0;
    std::uint8_t digest_units_ = 0;
    std::uint8_t path_type_ = 0;
    std::uint8_t attribute_type_ = 0;
    std::uint64_t file_size_ = 0;
    std::uint64_t second_value_ = 0;
    Bytes attribute_;
    Bytes path_;
    Bytes second_path_;
    Bytes digest_;
};

}  // namespace _kiv::proto::msg::_struct::body

#pragma once

#include <vector>

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// The code pages that one side offers for names. It stands in the WELCOME and the HELLO, in front of the first body.
class KivpStructEncoding final : public ValueStructure<"Encoding", KivpStructEncoding> {
public:
    static bool is_supported_encoding(std::uint32_t code_page) noexcept;

    void add_encoding(std::uint16_t code_page) { code_pages_.push_back(code_page); }
    std::size_t get_encoding_count() const noexcept { return code_pages_.size(); }
    /// Throws `KivpStructException` beyond the end.
    std::uint16_t get_encoding_at(std::size_t index) const;

    void code(Fields& io);

private:
    std::vector<std::uint16_t> code_pages_;
};

/// Names one encoding. It has no type code, so no message carries it.
class KivpStructEncodingResponseExtensionBody final
    : public Body<"EncodingResponse", body_type::kEnd, Length::kOpen, Trace::kElided> {
public:
    KIV_STRING(get_name, get_name_length, name_);
    /// Throws `KivpStructException` above 255 bytes.
    void set_name(ByteView name);

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override { return hex_fields(static_cast<std::uint8_t>(name_.size())); }

    Bytes name_;
};

}  // namespace _kiv::proto::msg::_struct::body

#pragma once

#include <array>

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// Up to four typed strings about a file and one 16-bit value, all carried unchanged. A `set_` announces its item in
/// the presence byte, an `assign_` or `store_` does not. An announced item that is empty cannot be written.
class KivpStructFileStatExtensionBody final
    : public Body<"FileStat", body_type::kFileStat, Length::kOpen, Trace::kElided> {
public:
    static constexpr std::uint8_t kSpecifier = 0x80;
    static constexpr std::uint8_t kDestination = 0x40;
    static constexpr std::uint8_t kFileAttribute = 0x20;
    static constexpr std::uint8_t kAnalysis = 0x10;
    static constexpr std::uint8_t kReserved = 0x08;

    KIV_BITS(std::uint8_t, has_presence, add_presence, remove_presence, presence_);
    void set_presence(std::uint8_t presence) noexcept { presence_ = presence; }

    void set_specifier(std::uint8_t type, ByteView bytes) { set_item(specifier_, type, bytes); }
    void assign_specifier(std::uint8_t type, ByteView bytes) { assign_item(specifier_, type, bytes); }
    std::uint8_t get_specifier_type() const noexcept { return specifier_.type; }
    KIV_STRING(get_specifier, get_specifier_length, specifier_.bytes);

    void set_destination(std::uint8_t type, ByteView bytes) { set_item(destination_, type, bytes); }
    void assign_destination(std::uint8_t type, ByteView bytes) { assign_item(destination_, type, bytes); }
    std::uint8_t get_destination_type() const noexcept { return destination_.type; }
    KIV_STRING(get_destination, get_destination_length, destination_.bytes);

    void set_file_attribute(std::uint8_t type, ByteView bytes) { set_item(file_attribute_, type, bytes); }
    void assign_file_attribute(std::uint8_t type, ByteView bytes) { assign_item(file_attribute_, type, bytes); }
    std::uint8_t get_file_attribute_type() const noexcept { return file_attribute_.type; }
    KIV_STRING(get_file_attribute, get_file_attribute_length, file_attribute_.bytes);

    void set_analysis(std::uint8_t type, ByteView bytes) { set_item(analysis_, type, bytes); }
    void assign_analysis(std::uint8_t type, ByteView bytes) { assign_item(analysis_, type, bytes); }
    std::uint8_t get_analysis_type() const noexcept { return analysis_.type; }
    KIV_STRING(get_analysis, get_analysis_length, analysis_.bytes);

    KIV_FIELD(std::uint16_t, get_reserved, store_reserved, reserved_);
    void set_reserved(std::uint16_t value) noexcept {
        reserved_ = value;
        add_presence(kReserved);
    }

private:
    struct Item {
        std::uint8_t presence_bit;
        std::uint8_t type = 0;
        Bytes bytes{};
    };

    void assign_item(Item& item, std::uint8_t type, ByteView bytes);
    void set_item(Item& item, std::uint8_t type, ByteView bytes);
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override;

    std::uint8_t presence_ = 0;
    std::uint16_t reserved_ = 0;
    Item specifier_{kSpecifier};
    Item destination_{kDestination};
    Item file_attribute_{kFileAttribute};
    Item analysis_{kAnalysis};
};

}  // namespace _kiv::proto::msg::_struct::body

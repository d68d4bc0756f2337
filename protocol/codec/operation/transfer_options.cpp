#include "protocol/codec/operation/transfer_options.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using zelt::_rt::ZeltUnsupportedOperationException;

enum class Kind : std::uint8_t { k16, k32, k64, kString, kPath, kFlaggedPath, kFilter, kGroup, kData };

/// The bit of option3 that every marked field sets, and that nothing takes back.
constexpr std::uint32_t kMark = 0x8000;

template <class Wire>
void code_as(Fields& io, std::uint64_t& number) {
    auto value = static_cast<Wire>(number);
    io(value);
    if (io.is_reading())
        number = value;
}

}  // namespace

struct KivpStructTransferExtraOptions::Layout {
    std::uint8_t word;  ///< Which presence word announces the field, counted from 1.
    std::uint16_t bit;
    Kind kind;
    bool marked = false;
};

auto KivpStructTransferExtraOptions::layout_of(Id id) noexcept -> const Layout& {
    static constexpr Layout kLayouts[] = {
        {2, 0x0002, Kind::k64},            // option6
        {2, 0x0001, Kind::k64},            // option7
        {4, 0x0002, Kind::k32},            // option12
        {8, 0x4000, Kind::kString},        // directory
        {8, 0x2000, Kind::kString},        // suffix1
        {1, 0x8000, Kind::k64},            // option24
        {1, 0x4000, Kind::kString},        // suffix3
        {9, 0x0080, Kind::k32},            // option26
        {9, 0x0040, Kind::k32},            // option27
        {9, 0x0020, Kind::k32},            // option28
        {9, 0x0010, Kind::k32},            // option29
        {9, 0x0008, Kind::k32},            // option30
        {9, 0x0002, Kind::k32},            // option31
        {9, 0x0004, Kind::kPath},          // path2
        {9, 0x0001, Kind::kPath},          // path3
        {1, 0x0800, Kind::k32},            // option1
        {1, 0x0400, Kind::kFlaggedPath},   // path1
        {1, 0x0002, Kind::k32},            // option3
        {2, 0x0008, Kind::k16},            // option4
        {2, 0x0004, Kind::k32},            // option5
        {4, 0x1000, Kind::k16, true},      // option8
        {4, 0x0200, Kind::kFilter, true},  // filter1
        {4, 0x0100, Kind::k16, true},      // option9
        {4, 0x0080, Kind::k16, true},      // option10
        {4, 0x0010, Kind::kString, true},  // filter3
        {4, 0x0008, Kind::kString, true},  // filter2
        {4, 0x0004, Kind::k64, true},      // option11
        {4, 0x0001, Kind::k32, true},      // option13
        {5, 0x0080, Kind::kGroup, true},   // option14
        {5, 0x0040, Kind::kData, true},    // data1
        {5, 0x0020, Kind::kData, true},    // data2
        {8, 0x0800, Kind::k16, true},      // option19
        {8, 0x0400, Kind::k16, true},      // option20
        {9, 0x0100, Kind::k16, true},      // option25
        {8, 0x1000, Kind::k64, true},      // option21
        {8, 0x0200, Kind::kString, true},  // prefix
        {8, 0x0100, Kind::kString, true},  // suffix2
        {8, 0x0080, Kind::k16, true},      // option22
        {8, 0x0040, Kind::k16, true},      // option23
        {8, 0x0020, Kind::kString, true},  // als_temporary_directory
        {8, 0x0010, Kind::kString, true},  // als_partial_directory
    };
    static_assert(std::size(kLayouts) == kCount);
    return kLayouts[id];
}

bool KivpStructTransferExtraOptions::is_announced(Id id) const noexcept {
    const Layout& layout = layout_of(id);
    return has_bits(presence_[layout.word - 1U], layout.bit);
}

void KivpStructTransferExtraOptions::announce(Id id) noexcept {
    const Layout& layout = layout_of(id);
    set_bits(presence_[layout.word - 1U], layout.bit);
    if (layout.marked)
        add_option3(kMark);
}

void KivpStructTransferExtraOptions::withdraw(Id id) noexcept {
    const Layout& layout = layout_of(id);
    clear_bits(presence_[layout.word - 1U], layout.bit);
}

void KivpStructTransferExtraOptions::set_number(Id id, std::uint64_t value) noexcept {
    values_[id].number = value;
    announce(id);
}

bool KivpStructTransferExtraOptions::has_option_bits(Id id, std::uint64_t bits) const noexcept {
    return is_announced(id) && has_bits(values_[id].number, bits);
}

void KivpStructTransferExtraOptions::remove_option_bits(Id id, std::uint64_t bits) noexcept {
    clear_bits(values_[id].number, bits);
    if (values_[id].number == 0)
        withdraw(id);
}

void KivpStructTransferExtraOptions::set_string(Id id, ByteView bytes) {
    values_[id].bytes = zelt::copy_of(checked_string(kSource, bytes));
    const Kind kind = layout_of(id).kind;
    if (bytes.empty() && (kind == Kind::kPath || kind == Kind::kFlaggedPath))
        withdraw(id);
    else
        announce(id);
}

void KivpStructTransferExtraOptions::set_data(Id id, std::uint16_t type, ByteView data, ByteView extra) {
    Bytes extra_copy = zelt::copy_of(checked_string(kSource, extra));
    set_string(id, data);
    values_[id].extra = std::move(extra_copy);
    values_[id].tag = type;
}

void KivpStructTransferExtraOptions::set_path1(std::uint16_t switches, ByteView path) {
    set_string(kPath1, path);
    values_[kPath1].tag = path.empty() ? 0 : switches & (kPath1Switch1 | kPath1Switch2 | kPath1Switch3);
}

void KivpStructTransferExtraOptions::set_filter1(std::uint8_t type, std::uint32_t value, ByteView filter) {
    set_string(kFilter1, filter);
    filter1_type_ = type;
    values_[kFilter1].number = value;
}

void KivpStructTransferExtraOptions::set_option14(std::uint16_t option14, std::uint32_t option15,
                                                  std::uint32_t option16, const Option17& option17) noexcept {
    values_[kOption14].tag = option14;
    option15_ = option15;
    option16_ = option16;
    option17_ = option17;
    announce(kOption14);
}

void KivpStructTransferExtraOptions::set_option18(ByteView) {
    throw ZeltUnsupportedOperationException(kSource);
}

void KivpStructTransferExtraOptions::code(Fields& io) {
    io(presence_);
    for (std::uint8_t index = 0; index < kCount; ++index) {
        if (is_announced(Id{index}))
            code_field(io, Id{index});
    }
}

void KivpStructTransferExtraOptions::code_field(Fields& io, Id id) {
    Value& value = values_[id];
    switch (layout_of(id).kind) {
    case Kind::k16: return code_as<std::uint16_t>(io, value.number);
    case Kind::k32: return code_as<std::uint32_t>(io, value.number);
    case Kind::k64: return io(value.number);
    case Kind::kString:
    case Kind::kPath: return io.counted(value.bytes);
    case Kind::kGroup: return io(value.tag, option15_, option16_, option17_);
    case Kind::kFlaggedPath: io(value.tag); return io.counted(value.bytes);
    case Kind::kFilter:
        io(filter1_type_, Reserved{1});
        code_as<std::uint32_t>(io, value.number);
        return io.counted(value.bytes);
    case Kind::kData:
        io(value.tag);
        io.counted(value.bytes);
        return io.counted(value.extra);
    }
}

}  // namespace _kiv::proto::msg::_struct::body

#pragma once

#include <array>

#include "protocol/codec/accessors.h"
#include "protocol/codec/fields.h"

namespace _kiv::proto::msg::_struct::body {

// clang-format off
#define KIV_OPTION_NUMBER(Type, get, set, id)                                               \
    Type get() const noexcept { return static_cast<Type>(values_[id].number); }             \
    void set(Type value) noexcept { set_number(id, value); }
#define KIV_OPTION_BITS(Type, has, add, remove, id)                                         \
    bool has(Type bits) const noexcept { return has_option_bits(id, bits); }                \
    void add(Type bits) noexcept { set_number(id, values_[id].number | bits); }             \
    void remove(Type bits) noexcept { remove_option_bits(id, bits); }
#define KIV_OPTION_BYTES(get, get_length, assign, field)                                    \
    KIV_STRING(get, get_length, field)                                                      \
    void assign(ByteView bytes) { field = zelt::copy_of(checked_string(kSource, bytes)); }
#define KIV_OPTION_STRING(get, get_length, set, assign, id)                                 \
    KIV_OPTION_BYTES(get, get_length, assign, values_[id].bytes)                            \
    void set(ByteView bytes) { set_string(id, bytes); }
// clang-format on

/// The optional settings of a transfer: sixteen presence words, then the fields that their bits announce, in an order
/// of its own. A `set_` or `add_` announces its field and an `assign_` does not; removing the last bit of a bit set, or
/// setting an empty path, withdraws it. What the fields mean is up to the transfer operations.
class KivpStructTransferExtraOptions final
    : public ValueStructure<"TransferExtraOptions", KivpStructTransferExtraOptions> {
public:
    using Option17 = std::array<std::uint8_t, 8>;

    // The three switches of the first path.
    static constexpr std::uint16_t kPath1Switch1 = 0x8000;
    static constexpr std::uint16_t kPath1Switch2 = 0x4000;
    static constexpr std::uint16_t kPath1Switch3 = 0x2000;

    KIV_OPTION_NUMBER(std::uint32_t, get_option1, set_option1, kOption1);
    KIV_OPTION_NUMBER(std::uint32_t, get_option5, set_option5, kOption5);
    KIV_OPTION_NUMBER(std::uint64_t, get_option6, set_option6, kOption6);
    KIV_OPTION_NUMBER(std::uint64_t, get_option7, set_option7, kOption7);
    KIV_OPTION_NUMBER(std::uint64_t, get_option11, set_option11, kOption11);
    KIV_OPTION_NUMBER(std::uint32_t, get_option12, set_option12, kOption12);
    KIV_OPTION_NUMBER(std::uint32_t, get_option13, set_option13, kOption13);
    KIV_OPTION_NUMBER(std::uint64_t, get_option21, set_option21, kOption21);
    KIV_OPTION_NUMBER(std::uint16_t, get_option22, set_option22, kOption22);
    KIV_OPTION_NUMBER(std::uint16_t, get_option23, set_option23, kOption23);
    KIV_OPTION_NUMBER(std::uint64_t, get_option24, set_option24, kOption24);
    KIV_OPTION_NUMBER(std::uint32_t, get_option26, set_option26, kOption26);
    KIV_OPTION_NUMBER(std::uint32_t, get_option27, set_option27, kOption27);
    KIV_OPTION_NUMBER(std::uint32_t, get_option28, set_option28, kOption28);
    KIV_OPTION_NUMBER(std::uint32_t, get_option29, set_option29, kOption29);
    KIV_OPTION_NUMBER(std::uint32_t, get_option30, set_option30, kOption30);
    KIV_OPTION_NUMBER(std::uint32_t, get_option31, set_option31, kOption31);
    void assign_option24(std::uint64_t value) noexcept { values_[kOption24].number = value; }

    KIV_OPTION_BITS(std::uint32_t, has_option3, add_option3, remove_option3, kOption3);
    KIV_OPTION_BITS(std::uint16_t, has_option4, add_option4, remove_option4, kOption4);
    KIV_OPTION_BITS(std::uint16_t, has_option8, add_option8, remove_option8, kOption8);
    KIV_OPTION_BITS(std::uint16_t, has_option9, add_option9, remove_option9, kOption9);
    KIV_OPTION_BITS(std::uint16_t, has_option10, add_option10, remove_option10, kOption10);
    KIV_OPTION_BITS(std::uint16_t, has_option19, add_option19, remove_option19, kOption19);
    KIV_OPTION_BITS(std::uint16_t, has_option20, add_option20, remove_option20, kOption20);
    KIV_OPTION_BITS(std::uint16_t, has_option25, add_option25, remove_option25, kOption25);

    void set_option14(std::uint16_t option14, std::uint32_t option15, std::uint32_t option16,
                      const Option17& option17) noexcept;
    std::uint16_t get_option14() const noexcept { return values_[kOption14].tag; }
    std::uint32_t get_option15() const noexcept { return option15_; }
    std::uint32_t get_option16() const noexcept { return option16_; }
    Option17 get_option17() const noexcept { return option17_; }

    KIV_OPTION_STRING(get_als_partial_directory, get_als_partial_directory_length, set_als_partial_directory,
                      assign_als_partial_directory, kAlsPartialDirectory);
    KIV_OPTION_STRING(get_als_temporary_directory, get_als_temporary_directory_length, set_als_temporary_directory,
                      assign_als_temporary_directory, kAlsTemporaryDirectory);
    KIV_OPTION_STRING(get_directory, get_directory_length, set_directory, assign_directory, kDirectory);
    KIV_OPTION_STRING(get_filter2, get_filter2_length, set_filter2, assign_filter2, kFilter2);
    KIV_OPTION_STRING(get_filter3, get_filter3_length, set_filter3, assign_filter3, kFilter3);
    KIV_OPTION_STRING(get_path2, get_path2_length, set_path2, assign_path2, kPath2);
    KIV_OPTION_STRING(get_path3, get_path3_length, set_path3, assign_path3, kPath3);
    KIV_OPTION_STRING(get_prefix, get_prefix_length, set_prefix, assign_prefix, kPrefix);
    KIV_OPTION_STRING(get_suffix1, get_suffix1_length, set_suffix1, assign_suffix1, kSuffix1);
    KIV_OPTION_STRING(get_suffix2, get_suffix2_length, set_suffix2, assign_suffix2, kSuffix2);
    KIV_OPTION_STRING(get_suffix3, get_suffix3_length, set_suffix3, assign_suffix3, kSuffix3);

    void set_path1(std::uint16_t switches, ByteView path);
    std::uint16_t get_path1_flags() const noexcept { return values_[kPath1].tag; }
    KIV_OPTION_BYTES(get_path1, get_path1_length, assign_path1, values_[kPath1].bytes);

    void set_filter1(std::uint8_t type, std::uint32_t value, ByteView filter);
    std::uint8_t get_filter1_type() const noexcept { return filter1_type_; }
    std::uint32_t get_filter1_value() const noexcept { return static_cast<std::uint32_t>(values_[kFilter1].number); }
    KIV_OPTION_BYTES(get_filter1, get_filter1_length, assign_filter1, values_[kFilter1].bytes);

    void set_data1(std::uint16_t type, ByteView data, ByteView extra) { set_data(kData1, type, data, extra); }
    std::uint16_t get_data1_type() const noexcept { return values_[kData1].tag; }
    KIV_OPTION_BYTES(get_data1, get_data1_length, assign_data1, values_[kData1].bytes);
    KIV_OPTION_BYTES(get_data1_extra, get_data1_extra_length, assign_data1_extra, values_[kData1].extra);

    void set_data2(std::uint16_t type, ByteView data, ByteView extra) { set_data(kData2, type, data, extra); }
    std::uint16_t get_data2_type() const noexcept { return values_[kData2].tag; }
    KIV_OPTION_BYTES(get_data2, get_data2_length, assign_data2, values_[kData2].bytes);
    KIV_OPTION_BYTES(get_data2_extra, get_data2_extra_length, assign_data2_extra, values_[kData2].extra);

    /// This one has no place on the wire: always throws `ZeltUnsupportedOperationException`.
    void set_option18(ByteView bytes);
    KIV_OPTION_BYTES(get_option18, get_option18_length, assign_option18, option18_);

    KIV_BITS(std::uint16_t, has_presence1, add_presence1, remove_presence1, presence_[0]);
    KIV_BITS(std::uint16_t, has_presence2, add_presence2, remove_presence2, presence_[1]);
    KIV_BITS(std::uint16_t, has_presence3, add_presence3, remove_presence3, presence_[2]);
    KIV_BITS(std::uint16_t, has_presence4, add_presence4, remove_presence4, presence_[3]);
    KIV_BITS(std::uint16_t, has_presence5, add_presence5, remove_presence5, presence_[4]);
    KIV_BITS(std::uint16_t, has_presence6, add_presence6, remove_presence6, presence_[5]);
    KIV_BITS(std::uint16_t, has_presence7, add_presence7, remove_presence7, presence_[6]);
    KIV_BITS(std::uint16_t, has_presence8, add_presence8, remove_presence8, presence_[7]);
    KIV_BITS(std::uint16_t, has_presence9, add_presence9, remove_presence9, presence_[8]);

    void code(Fields& io);

private:
    /// In wire order.
    enum Id : std::uint8_t {
        kOption6,
        kOption7,
        kOption12,
        kDirectory,
        kSuffix1,
        kOption24,
        kSuffix3,
        kOption26,
        kOption27,
        kOption28,
        kOption29,
        kOption30,
        kOption31,
        kPath2,
        kPath3,
        kOption1,
        kPath1,
        kOption3,
        kOption4,
        kOption5,
        kOption8,
        kFilter1,
        kOption9,
        kOption10,
        kFilter3,
        kFilter2,
        kOption11,
        kOption13,
        kOption14,
        kData1,
        kData2,
        kOption19,
        kOption20,
        kOption25,
        kOption21,
        kPrefix,
        kSuffix2,
        kOption22,
        kOption23,
        kAlsTemporaryDirectory,
        kAlsPartialDirectory,
        kCount
    };
    struct Layout;
    struct Value {
        std::uint64_t number = 0;
        std::uint16_t tag = 0;
        Bytes bytes;
        Bytes extra;
    };

    static const Layout& layout_of(Id id) noexcept;
    bool is_announced(Id id) const noexcept;
    void announce(Id id) noexcept;
    void withdraw(Id id) noexcept;

    void set_number(Id id, std::uint64_t value) noexcept;
    bool has_option_bits(Id id, std::uint64_t bits) const noexcept;
    void remove_option_bits(Id id, std::uint64_t bits) noexcept;
    void set_string(Id id, ByteView bytes);
    void set_data(Id id, std::uint16_t type, ByteView data, ByteView extra);
    void code_field(Fields& io, Id id);

    std::array<std::uint16_t, 16> presence_{};
    std::array<Value, kCount> values_;
    std::uint8_t filter1_type_ = 0;
    std::uint32_t option15_ = 0;
    std::uint32_t option16_ = 0;
    Option17 option17_{};
    Bytes option18_;
};

#undef KIV_OPTION_NUMBER
#undef KIV_OPTION_BITS
#undef KIV_OPTION_BYTES
#undef KIV_OPTION_STRING

}  // namespace _kiv::proto::msg::_struct::body

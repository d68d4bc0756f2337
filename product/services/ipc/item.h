#pragma once

// The items of the inter-process stream: a header, a payload and a footer. Numbers are in host order, since both ends
// run on one machine.

#include <cstdint>

namespace _kiv::ipc {

/// Codes below `kByte1` are those of objects, and their classes choose them.
enum class ItemCode : std::uint8_t {
    kByte1 = 224,
    kByte2 = 225,
    kInt16 = 226,
    kInt32 = 227,
    kInt64 = 228,
    kFloat = 229,
    kDouble = 230,
    kBlock = 241,
    kDescriptor = 242,
    kBytes1 = 253,
    kText = 254,
    kBytes2 = 255,
};

/// Counts the objects of one stream from 1; 0 is no object.
using ObjectId = std::uint16_t;

/// A header or a footer.
struct ItemTag {
    static constexpr std::uint8_t kPrimitive = 0x80;
    static constexpr std::uint8_t kConstructed = 0x40;
    static constexpr std::uint8_t kReference = 0x20;
    static constexpr std::uint8_t kFooter = 0x10;
    static constexpr std::uint8_t kNull = 0x01;

    ItemCode code{};
    std::uint8_t flags = 0;
    std::uint16_t word = 0;  ///< The id of an object, the length of a sized item.
    ObjectId referenced_id = 0;

    constexpr bool has(std::uint8_t flag) const noexcept { return (flags & flag) != 0; }
    constexpr bool is_sized() const noexcept {
        return has(kPrimitive) && (code == ItemCode::kBlock || code >= ItemCode::kBytes1);
    }
};

/// An object that has been begun and not yet ended.
class KivInterProcessIOFilterStack {
public:
    KivInterProcessIOFilterStack(const ItemTag& header, const void* object) : header_(header), object_(object) {}

    const ItemTag& get_header() const noexcept { return header_; }
    ItemCode get_type() const noexcept { return header_.code; }
    ObjectId get_id() const noexcept { return header_.word; }
    ObjectId get_ref_id() const noexcept { return header_.referenced_id; }
    const void* get_object() const noexcept { return object_; }
    void set_object(const void* object) noexcept { object_ = object; }

private:
    ItemTag header_;
    const void* object_;
};

}  // namespace _kiv::ipc

#include "protocol/codec/file/file_stat.h"

#include "runtime/core/strings.h"

namespace _kiv::proto::msg::_struct::body {

using zelt::_rt::format_text;

void KivpStructFileStatExtensionBody::assign_item(Item& item, std::uint8_t type, ByteView bytes) {
    store(item.bytes, bytes);
    item.type = type;
}

void KivpStructFileStatExtensionBody::set_item(Item& item, std::uint8_t type, ByteView bytes) {
    assign_item(item, type, bytes);
    add_presence(item.presence_bit);
}

void KivpStructFileStatExtensionBody::code(Fields& io) {
    io(presence_, Reserved{3});

    // The headers of all announced items come first, then their bytes.
    const std::array items{&specifier_, &destination_, &file_attribute_, &analysis_};
    std::array<std::size_t, items.size()> lengths{};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (has_presence(items[i]->presence_bit)) {
            io(items[i]->type, Reserved{1});
            lengths[i] = io.length_of(items[i]->bytes);
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (lengths[i] != 0)
            io.bytes(items[i]->bytes, lengths[i]);
        else if (io.is_reading())
            items[i]->type = 0;
        else if (io.is_writing() && has_presence(items[i]->presence_bit))
            io.fail();
    }
    if (has_presence(kReserved))
        io.little_endian(reserved_);
}

std::string KivpStructFileStatExtensionBody::trace_fields(Direction) const {
    std::string text = hex_fields(presence_);
    for (const Item* item : {&specifier_, &destination_, &file_attribute_, &analysis_})
        text += hex_fields(item->type, item->bytes);
    return text + format_text("[%02x]", reserved_);
}

}  // namespace _kiv::proto::msg::_struct::body

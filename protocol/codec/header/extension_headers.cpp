#include "protocol/codec/header/extension_headers.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::header {
namespace {

constexpr char kSource[] = "_kiv::proto::msg::_struct::header::KivpStructExtensionHeader";

}  // namespace

void KivpStructExtensionHeader::set_next_type(std::uint8_t type) {
    if (type & kFlag)
        throw KivpStructException(kSource, "Invalid next message header type.");
    set_next_type_unchecked(type);
}

void KivpStructExtensionHeader::write(IOFilter& filter) const {
    StructWriter writer(filter);
    write(writer);
    writer.flush();
}

void KivpStructExtensionHeader::write(StructWriter& writer) const {
    writer.write(std::array{chain_, get_length_units()});
    Fields io(format_->source, writer);
    for_output(*this).code(io);
    trace(format_->write_tag);
}

std::size_t KivpStructExtensionHeader::read(IOFilter& filter) {
    StructReader reader(filter, format_->source);
    Fields io(format_->source, reader);
    std::uint8_t length_units = 0;
    io.expect(get_size());
    io(chain_, length_units);
    if (length_units != get_length_units()) {
        zelt_log_info(format_->source, "Unexpected length of %s (%u).", format_->short_name, length_units);
        io.fail();
    }
    code(io);
    trace(format_->read_tag);
    return reader.position();
}

void KivpStructExtensionHeader::trace(const char* tag) const {
    zelt_ilog_debug(format_->source, "%s[%02x][%02x]%s", tag, chain_, get_length_units(), trace_fields().c_str());
}

}  // namespace _kiv::proto::msg::_struct::header

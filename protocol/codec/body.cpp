#include "protocol/codec/body.h"

#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using zelt::_rt::format_text;
using zelt::_rt::throw_internal_error;

constexpr char kSource[] = "_kiv::proto::msg::_struct::body::KivpStructExtensionBody";

}  // namespace

void KivpStructExtensionBody::throw_unsendable(std::size_t content_size) const {
    throw KivpStructException(format().source, format_text("An extension body of %zu bytes is over the limit of %zu.",
                                                           content_size, kMaxSize));
}

void KivpStructExtensionBodyChainElement::throw_invalid_next_type() const {
    throw KivpStructException(chain_source(), "Invalid next message body type.");
}

const char* KivpStructExtensionBody::chain_source() const noexcept {
    return kSource;
}

std::size_t KivpStructExtensionBody::get_content_size() const {
    Fields io(format().source);
    for_output(*this).code(io);
    return kHeaderSize + io.size();
}

void KivpStructExtensionBody::require_room(std::size_t added, std::size_t replaced) const {
    const std::size_t size = get_content_size();
    require_sendable(size - std::min(size, replaced) + added);
}

void KivpStructExtensionBody::write(IOFilter& filter) const {
    StructWriter writer(filter);
    write(writer);
    writer.flush();
}

std::size_t KivpStructExtensionBody::read(IOFilter& filter) {
    return read_body(*this, filter);
}

void KivpStructExtensionBody::refuse_length(const BodyFormat& rules) const {
    if (rules.complaint == Complaint::kInternalError)
        throw_internal_error<KivpStructException>(rules.source);
    throw KivpStructException(rules.source);
}

void KivpStructExtensionBody::refuse_padding(const BodyFormat& rules, const StructReader& reader) const {
    const std::size_t rest = reader.remaining();
    if (rest >= kUnit && rules.complaint == Complaint::kSize)
        zelt_log_info(rules.source, "Unexpected size to read (%zu < %zu).", rest, kUnit);
    reader.throw_length_error();
}

void KivpStructExtensionBody::trace(Direction direction, std::uint16_t length_units, std::uint8_t pad_count) const {
    const Trace style = format().trace;
    const bool written = direction == Direction::kWritten;
    if (style == Trace::kNone || (style == Trace::kWriteOnly && !written))
        return;

    std::string line = hex_fields(chain_, length_units) + trace_fields(direction);
    if (style == Trace::kPadAlways || (written && style != Trace::kPlain))
        line += format_text("...[PAD(%u)]", pad_count);
    else if (style == Trace::kElided)
        line += "...";
    zelt_ilog_debug(format().source, "%s", line.c_str());
}

}  // namespace _kiv::proto::msg::_struct::body

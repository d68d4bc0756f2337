#include "protocol/messages/message_header.h"

namespace _kiv::proto::msg {
namespace {

using _struct::KivpStructException;
using filter::KivpMessageIOFilter;

constexpr char kSource[] = "_kiv::proto::msg::KivpMessageHeader";

}  // namespace

KivpMessageHeader KivpMessageHeader::create(MessageLevel level) {
    KivpMessageHeader header;
    if (level == MessageLevel::kSession)
        header.protocol_.add_flags(ProtocolHeader::kSessionLevel);
    return header;
}

void KivpMessageHeader::set_protocol_version(std::uint8_t major, std::uint8_t minor) noexcept {
    protocol_.set_version_major(major);
    protocol_.set_version_minor(minor);
}

MessageKind KivpMessageHeader::get_kind() const noexcept {
    return has_signal_code() ? MessageKind::kSignal : kind_of(get_message_type());
}

void KivpMessageHeader::set_message_type(MessageType type) noexcept {
    message_.set_message_type(static_cast<std::uint8_t>(type));
    if (!is_secure() && !is_compressed())
        inner_type_ = type;
}

std::uint32_t KivpMessageHeader::set_message_length(std::size_t total) {
    return translate_codec_error(kSource, [&] { return message_.set_length(total); });
}

void KivpMessageHeader::write(KivpMessageIOFilter& filter) {
    filter.prepare_header(*this);
    try {
        protocol_.write(filter);
        message_.write(filter);
    } catch (const KivpStructException& cause) {
        filter.abort_header(cause);
        throw KivpMessageException(kSource, cause);
    }
    filter.end_header(false);
}

bool KivpMessageHeader::read(KivpMessageIOFilter& filter) {
    filter.prepare_header(*this);
    const bool end_of_stream = translate_codec_error(kSource, [&] {
        if (protocol_.read(filter) == 0)
            return true;
        message_.read(filter);
        return false;
    });
    filter.end_header(end_of_stream);
    return !end_of_stream;
}

}  // namespace _kiv::proto::msg

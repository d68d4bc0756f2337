#include "protocol/messages/session/hello.h"

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {
namespace {

constexpr int kFirstShift = 10;
constexpr int kSecondShift = 4;
constexpr std::uint8_t kSecondMask = 0x3F;
constexpr std::uint8_t kThirdMask = 0x0F;

}  // namespace

void KivpHelloMessage::set_packed_values(std::uint8_t first, std::uint8_t second, std::uint8_t third) noexcept {
    packed_values_ = static_cast<std::uint16_t>(first << kFirstShift | (second & kSecondMask) << kSecondShift |
                                                (third & kThirdMask));
}

std::uint8_t KivpHelloMessage::get_packed_value1() const noexcept {
    return static_cast<std::uint8_t>(packed_values_ >> kFirstShift);
}

std::uint8_t KivpHelloMessage::get_packed_value2() const noexcept {
    return packed_values_ >> kSecondShift & kSecondMask;
}

std::uint8_t KivpHelloMessage::get_packed_value3() const noexcept {
    return packed_values_ & kThirdMask;
}

void KivpHelloMessage::add_encoding(std::uint16_t code_page) {
    if (!body::KivpStructEncoding::is_supported_encoding(code_page))
        throw KivpMessageException(kSource, "Unsupported transport encoding.");
    encodings_.add_encoding(code_page);
}

std::uint16_t KivpHelloMessage::get_encoding() const {
    return translate_codec_error(kSource, [&] { return encodings_.get_encoding_at(0); });
}

void KivpHelloMessage::set_destination(ByteView path) {
    if (source_)
        throw KivpMessageException(kSource, "A source was already loaded though specifying a destination.");
    replace_destination(destination_, path, kSource);
}

void KivpHelloMessage::add_source(ByteView path) {
    if (destination_)
        throw KivpMessageException(kSource, "A destination was already loaded though specifying a source.");
    translate_codec_error(kSource, [&] { ensure_member(source_).add_path(path); });
}

void KivpHelloMessage::lay_out(MessageLayout& layout) {
    layout.preamble(flags_, Reserved{1}, application_type_, packed_values_, Reserved{2}, session_options_);
    layout.open_ended_structure(properties_);
    layout.structure(encodings_);
    layout.chain(destination_, source_, no_app_io_, challenge_response_, cipher_, compressor_, digest_, key_exchanges_,
                 abort_, versions_, attributes_, channel_request_);
}

std::string KivpHelloMessage::trace_fields() const {
    return _struct::hex_fields(first_body_type_, flags_, application_type_, get_packed_value1(), get_packed_value2(),
                               get_packed_value3(), session_options_);
}

}  // namespace _kiv::proto::msg

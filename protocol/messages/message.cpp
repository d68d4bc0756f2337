#include "protocol/messages/message.h"

#include <algorithm>
#include <limits>

#include "protocol/messages/bounded_reader.h"
#include "protocol/messages/message_layout.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::msg {
namespace {

using filter::KivpMessageIOFilter;
using zelt::_rt::translate_bad_alloc;
using Pass = MessageLayout::Pass;

constexpr int kMinorBits = 3;

}  // namespace

void KivpMessage::set_protocol_version(std::uint8_t version) noexcept {
    header_.set_protocol_version(version >> kMinorBits, version % (1 << kMinorBits));
}

std::uint32_t KivpMessage::get_encoded_length() const {
    if (encoded_length_.load(std::memory_order_relaxed) == 0)
        keep_encoded_length(compute_encoded_length());
    return encoded_length_.load(std::memory_order_relaxed);
}

void KivpMessage::keep_encoded_length(std::size_t length) const noexcept {
    // A message too long to be sent must not look short to the queue that is filling it.
    const std::size_t kept = std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max());
    encoded_length_.store(static_cast<std::uint32_t>(kept), std::memory_order_relaxed);
}

void KivpMessage::reset_coding() noexcept {
    first_body_type_ = 0;
    body_coded_ = false;
    reset_encoded_length();
}

std::size_t KivpMessage::compute_encoded_length() const {
    KivpMessage& self = _struct::for_output(*this);
    MessageLayout layout(Pass::kSize, texts_, header_, self.first_body_type_);
    self.lay_out(layout);
    return header_.get_header_length() + layout.size();
}

std::size_t KivpMessage::link_bodies() {
    MessageLayout layout(Pass::kLink, texts_, header_, first_body_type_);
    translate_codec_error(texts_.source, [&] { lay_out(layout); });
    return layout.size();
}

std::uint32_t KivpMessage::prepare() {
    const std::size_t body_size = link_bodies();
    header_.link_extension_headers();
    const std::uint32_t length = header_.set_message_length(header_.get_header_length() + body_size);
    keep_encoded_length(length);
    return length;
}

void KivpMessage::write(KivpMessageIOFilter& filter) {
    header_.write(filter);
    body_coded_ = true;
    filter.begin_msg(*this);
    MessageLayout layout(Pass::kWrite, texts_, header_, first_body_type_, &filter);
    translate_codec_error(texts_.source, [&] { lay_out(layout); });
    filter.end_msg();
    trace();
}

void KivpMessage::read(KivpMessageIOFilter& filter) {
    if (std::exchange(body_coded_, true))
        return;
    filter.begin_msg(*this);
    BoundedReader reader(texts_.source, header_, filter);
    MessageLayout layout(Pass::kRead, texts_, header_, first_body_type_, &reader);
    translate_bad_alloc(texts_.source, [&] { translate_codec_error(texts_.source, [&] { lay_out(layout); }); });
    reset_encoded_length();
    filter.end_msg();
    trace();
}

std::string KivpMessage::trace_fields() const {
    return _struct::hex_fields(first_body_type_);
}

void KivpMessage::trace() const {
    if (!_struct::is_tracing())
        return;
    if (const std::string line = trace_fields(); !line.empty())
        zelt_ilog_debug(texts_.source, "%s", line.c_str());
}

}  // namespace _kiv::proto::msg

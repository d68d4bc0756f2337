#include "protocol/messages/message_layout.h"

#include <algorithm>

namespace _kiv::proto::msg {
namespace {

using _struct::throw_end_of_stream;
using _struct::body::body_type::kEnd;
using filter::ReadPosition;

/// Most payloads fit the first step; each further one doubles what has already arrived.
constexpr std::size_t kFirstPayloadStep = 256 * 1024;

}  // namespace

std::size_t MessageLayout::remaining(std::size_t reserved) const {
    const std::size_t spoken_for = header_.get_header_length() + size_ + reserved;
    if (header_.get_message_length() < spoken_for)
        throw KivpMessageException(texts_.source, "The length of the message does not cover its content.");
    return header_.get_message_length() - spoken_for;
}

Bytes MessageLayout::read_payload(std::size_t length) {
    Bytes payload;
    while (payload.size() < length) {
        const std::size_t start = payload.size();
        const std::size_t step = std::min(length - start, std::max(start, kFirstPayloadStep));
        payload.resize(start + step);
        const std::size_t obtained = filter_->read({&payload[start], step}, ReadPosition::kInsideMessage);
        if (obtained < step)
            throw_end_of_stream(texts_.source, start + obtained, length);
    }
    count(length);
    return payload;
}

void MessageLayout::put(ByteView bytes) {
    if (is_writing() && !bytes.empty())
        filter_->write(bytes);
    count(bytes.size());
}

void MessageLayout::read_preamble(zelt::MutableByteView bytes) {
    const std::size_t obtained = filter_->read(bytes, ReadPosition::kInsideMessage);
    if (obtained == bytes.size())
        return;
    if (end_text_)
        throw_end_of_stream(texts_.source, end_text_);
    throw_end_of_stream(texts_.source, obtained, bytes.size());
}

void MessageLayout::link(std::uint8_t type) {
    if (previous_)
        previous_->set_next_type(type);
    else
        first_body_type_ = type;
}

void MessageLayout::end_chain() {
    if (pass_ == Pass::kLink)
        link(kEnd);
    else if (is_writing() && next_type_ != kEnd)
        throw KivpMessageException(texts_.source);
}

}  // namespace _kiv::proto::msg

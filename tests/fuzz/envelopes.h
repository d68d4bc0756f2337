#pragma once

// No mutation gets past a MAC, and few past zlib's checksum. So the targets put the input into sound envelopes, as a
// hostile peer that holds the session's key would.

#include "protocol/filters/envelope/compression_filters.h"
#include "protocol/filters/envelope/security_filters.h"
#include "tests/fuzz/harness.h"
#include "tests/support/memory_filter.h"

namespace fuzz {

namespace msg = _kiv::proto::msg;

inline Bytes encode(msg::KivpMessage& message) {
    test::MemoryFilter wire;
    message.prepare();
    message.write(wire);
    return std::move(wire.bytes);
}

inline void write_as_message(ByteView content, msg::filter::KivpMessageIOFilter& filter) {
    msg::KivpMessageHeader header;
    header.set_message_type(msg::MessageType::kRequest);
    header.set_message_length(content.size());
    filter.prepare_header(header);
    filter.write(content);
    filter.end_msg();
}

inline Bytes compress(ByteView content) {
    constexpr std::uint16_t kFastest = 4;
    msg::filter::KivpMessageCompressionFilter filter(kFastest);
    write_as_message(content, filter);
    return encode(*filter.take_compressed_msg());
}

inline Bytes encrypt(ByteView content, const msg::filter::SecurityParameters& parameters) {
    msg::filter::KivpMessageEncryptionFilter filter(parameters);
    write_as_message(content, filter);
    return encode(*filter.take_secure_msg());
}

}  // namespace fuzz

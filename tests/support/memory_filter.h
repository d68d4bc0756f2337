#pragma once

#include <algorithm>
#include <utility>

#include "protocol/base/message_io_filter.h"

namespace test {

/// A byte stream in memory: reads hand out what was given or written, and then the stream ends.
class MemoryFilter : public _kiv::proto::msg::filter::KivpMessageIOFilter {
public:
    explicit MemoryFilter(zelt::Bytes content = {}) : bytes(std::move(content)) {}

    void write(zelt::ByteView more) override { zelt::append(bytes, more); }

    std::size_t read(zelt::MutableByteView buffer, _kiv::proto::msg::filter::ReadPosition) override {
        const std::size_t count = std::min(buffer.size(), unread());
        std::copy_n(bytes.data() + position, count, buffer.data());
        position += count;
        return count;
    }

    std::size_t unread() const { return bytes.size() - position; }

    zelt::Bytes bytes;
    std::size_t position = 0;
};

}  // namespace test

#pragma once

// Records that travel between two processes of one build, so their integers are in host order.

#include <cstring>

#include "runtime/core/bytes.h"

namespace zelt::_std {

template <std::integral T>
void append_host_order(Bytes& record, T value) {
    record.resize(record.size() + sizeof value);
    std::memcpy(record.data() + record.size() - sizeof value, &value, sizeof value);
}

/// Gives zeros once the record has run out, so that `is_intact` need only be asked at the end.
class HostRecordReader {
public:
    explicit HostRecordReader(ByteView record) : rest_(record) {}

    ByteView take_bytes(std::size_t size) noexcept {
        intact_ = intact_ && size <= rest_.size();
        if (!intact_)
            return {};
        const ByteView bytes = rest_.first(size);
        rest_ = rest_.subspan(size);
        return bytes;
    }

    template <std::integral T>
    T take() noexcept {
        T value = 0;
        if (const ByteView bytes = take_bytes(sizeof value); intact_)
            std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }

    ByteView rest() const noexcept { return rest_; }
    bool is_intact() const noexcept { return intact_; }

private:
    ByteView rest_;
    bool intact_ = true;
};

}  // namespace zelt::_std

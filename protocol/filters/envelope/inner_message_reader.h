#pragma once

#include "protocol/base/message_io_filter.h"

namespace _kiv::proto::msg::filter {

/// Base of the filters that open an envelope: hands out the bytes of the one message that was inside.
class InnerMessageReader : public KivpMessageIOFilter {
public:
    /// An empty envelope is the end of the stream. Otherwise asking for more than is left throws
    /// `ZeltIllegalStateException`.
    std::size_t read(zelt::MutableByteView buffer, ReadPosition position) final;
    /// As `read` inside the message, without the copy.
    std::optional<zelt::ByteView> read_in_place(std::size_t count) final { return take(count); }
    std::optional<zelt::ByteView> peek_in_place() final { return unread_; }
    /// An internal error.
    void write(zelt::ByteView bytes) final;
    void clear_msg() final { unread_ = {}; }

protected:
    explicit InnerMessageReader(const char* source) noexcept : source_(source) {}

    zelt::ByteView unread_;

private:
    /// Consumes the next `count` bytes, which must be there.
    zelt::ByteView take(std::size_t count) {
        if (count > unread_.size())
            throw_overrun();
        const zelt::ByteView taken = unread_.first(count);
        unread_ = unread_.subspan(count);
        return taken;
    }
    [[noreturn]] void throw_overrun() const;

    const char* source_;
};

}  // namespace _kiv::proto::msg::filter

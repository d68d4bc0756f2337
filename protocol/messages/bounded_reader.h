#pragma once

#include "protocol/base/message_io_filter.h"
#include "protocol/messages/exception.h"
#include "protocol/messages/message_header.h"

namespace _kiv::proto::msg {

/// Stands between one message and the filter that it reads its body from. Chains and runs of bodies end only where the
/// peer says so, and each link takes memory; this ends them soon after the length that the header has stated.
class BoundedReader final : public filter::KivpMessageIOFilter {
public:
    /// The stated length is not exact: a WELCOME or a HELLO sends a few bytes less, and no peer is held to it.
    static constexpr std::size_t kSlack = 64 * 1024;

    /// `source` names the message's class in the `KivpMessageException` for a read beyond the bound.
    BoundedReader(const char* source, const KivpMessageHeader& header, KivpMessageIOFilter& filter) noexcept
        : KivpMessageIOFilter(filter.get_callback()),
          source_(source),
          filter_(filter),
          left_(header.get_message_length() + kSlack) {}

    std::size_t read(zelt::MutableByteView buffer, filter::ReadPosition position) override {
        left_ -= within_bound(buffer.size());
        return filter_.read(buffer, position);
    }

    std::optional<zelt::ByteView> read_in_place(std::size_t count) override {
        const std::optional<zelt::ByteView> bytes = filter_.read_in_place(within_bound(count));
        if (bytes)
            left_ -= bytes->size();
        return bytes;
    }

    std::optional<zelt::ByteView> peek_in_place() override {
        std::optional<zelt::ByteView> bytes = filter_.peek_in_place();
        if (bytes && bytes->size() > left_)
            bytes = bytes->first(left_);
        return bytes;
    }

private:
    std::size_t within_bound(std::size_t count) const {
        if (count > left_)
            throw KivpMessageException(source_, "The length of the message does not cover its content.");
        return count;
    }

    const char* source_;
    KivpMessageIOFilter& filter_;
    std::size_t left_;
};

}  // namespace _kiv::proto::msg

#pragma once

#include <map>
#include <optional>

#include "engines/xarn/src/data_buf.h"
#include "engines/xarn/src/protocol/packet.h"

namespace xarn {

/// The incoming half of a connection: puts segments in order, and says what has arrived and how much more may come.
class ReceiveStream {
public:
    /// How far beyond what was read the peer may send. Room that was offered is never taken back.
    void set_limit(std::uint64_t bytes) noexcept { limit_ = bytes; }

    // Both return false, and change nothing, for what the peer had no right to send.
    bool on_data(std::uint64_t offset, zelt::ByteView bytes);
    bool on_end(std::uint64_t length);

    std::size_t read(zelt::MutableByteView bytes) noexcept;
    /// Drops what could be read.
    void skip() noexcept;

    /// Whether the whole stream has arrived, and whether it has also been read.
    bool is_complete() const noexcept { return length_ == arrived_; }
    bool is_exhausted() const noexcept { return length_ == read_; }
    std::uint64_t bytes_received() const noexcept { return bytes_received_; }

    /// The sequence value of an acknowledgement.
    std::uint64_t acknowledged() const noexcept { return arrived_ + (is_complete() ? 1 : 0); }
    /// Offers the present window.
    Feedback make_feedback();
    /// Whether so much room has come free that the peer should hear of it.
    bool has_window_news() const noexcept { return read_ + limit_ > window_end_ + limit_ / 4; }

private:
    /// Payload behind a gap; its key is where it begins.
    struct Island {
        std::uint64_t end;
        std::uint64_t stamp;  ///< Higher for one that has grown later.
    };

    void mark_arrived(Range range);

    DataBuf buffer_;
    std::map<std::uint64_t, Island> islands_;
    std::uint64_t last_stamp_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t arrived_ = 0;
    std::uint64_t window_end_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t bytes_received_ = 0;
    std::optional<std::uint64_t> length_;
};

}  // namespace xarn

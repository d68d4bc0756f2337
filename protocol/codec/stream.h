#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "protocol/base/message_io_filter.h"
#include "protocol/codec/exception.h"
#include "runtime/core/bytes.h"

namespace _kiv::proto::msg::_struct {

using zelt::Bytes;
using zelt::ByteView;
using zelt::MutableByteView;
using IOFilter = filter::KivpMessageIOFilter;

/// Logs "Unexpected end of stream (<obtained> < <wanted>)." and throws `KivtIOException`.
[[noreturn]] void throw_end_of_stream(zelt::_rt::Origin origin, std::size_t obtained, std::size_t wanted);
/// The same with a text of the caller's.
[[noreturn]] void throw_end_of_stream(zelt::_rt::Origin origin, const char* text);

/// Reads one structure from a filter. It never takes a byte beyond the limit that the structure states, and it reads
/// ahead only over bytes that are known to belong to the structure, so the next reader finds the stream in place. From
/// a filter that holds the message in memory it reads the bytes where they lie.
class StructReader {
public:
    /// What is said, if anything, when a structure and its stated length disagree.
    struct LengthError {
        const char* message = "";
        const char* log_line = nullptr;
    };

    StructReader(IOFilter& filter, const char* source) noexcept : filter_(filter), source_(source) {}
    /// Reads a structure that lies whole in `piece`, bytes of the filter's memory that the caller consumes, from
    /// `start` bytes into it, which the caller has taken already. It never reads from the filter: the piece ends the
    /// stream.
    StructReader(IOFilter& filter, const char* source, ByteView piece, std::size_t start) noexcept
        : filter_(filter),
          source_(source),
          position_(start),
          known_end_(piece.size()),
          window_(piece.subspan(start)),
          whole_(true) {}
    StructReader(const StructReader&) = delete;
    StructReader& operator=(const StructReader&) = delete;
    ~StructReader() {
        // An answer to a challenge may hold a password. Most structures are read where they lie and store nothing.
        if (storage_used_ != 0)
            wipe_storage();
    }

    /// The next `count` bytes are the structure's, and may be fetched in one piece.
    void expect(std::size_t count) noexcept { known_end_ = std::max(known_end_, position_ + count); }
    /// The structure has at most `size` bytes, counted from its start.
    void set_limit(std::size_t size, LengthError error) {
        length_error_ = error;
        if (size < position_)
            throw_length_error();
        limit_ = size;
    }
    void set_limit(std::size_t size) { set_limit(size, {}); }
    /// Throws `KivpStructException` unless `count` more bytes are within the limit.
    void require(std::size_t count) const {
        if (count > remaining())
            throw_length_error();
    }
    [[noreturn]] void throw_length_error() const;

    /// Fills `target`. `end_text` replaces the usual log line should the stream end first.
    void read(MutableByteView target, const char* end_text = nullptr) {
        require(target.size());
        if (target.size() > window_.size())
            return read_beyond_window(target, end_text);
        take_from_window(target);
    }
    /// Has `load` take the next `count` bytes where they lie, as `read` would take them. False, without a call, when
    /// they are not all fetched yet.
    template <class Load>
    bool read_in_place(std::size_t count, Load&& load) {
        if (count > window_.size())
            return false;
        require(count);
        load(window_.data());
        drop_from_window(count);
        return true;
    }
    void skip(std::size_t count) {
        require(count);
        if (count > window_.size())
            return skip_beyond_window(count);
        drop_from_window(count);
    }

    std::size_t position() const noexcept { return position_; }
    std::size_t remaining() const noexcept { return limit_ - position_; }
    /// What `count` more bytes leave of the limit; they must be within it.
    std::size_t remaining_after(std::size_t count) const {
        require(count);
        return remaining() - count;
    }
    IOFilter& filter() const noexcept { return filter_; }

private:
    void take_from_window(MutableByteView target) noexcept {
        std::copy_n(window_.data(), target.size(), target.data());
        drop_from_window(target.size());
    }
    void drop_from_window(std::size_t count) noexcept {
        window_ = window_.subspan(count);
        position_ += count;
    }
    void read_beyond_window(MutableByteView target, const char* end_text);
    void skip_beyond_window(std::size_t count);
    /// What is fetched when the next `count` bytes are needed: they, and the known ones behind them as far as the
    /// storage goes.
    std::size_t to_fetch(std::size_t count) const noexcept {
        const std::size_t known = known_end_ > position_ ? known_end_ - position_ : 0;
        return std::max(count, std::min(known, storage_.size()));
    }
    // Both fill the empty window with what `to_fetch` says. The first returns false from a filter that streams.
    bool fetch_in_place(std::size_t count, const char* end_text) {
        const std::size_t asked = to_fetch(count);
        const std::optional<ByteView> bytes = filter_.read_in_place(asked);
        if (!bytes)
            return false;
        check_obtained(bytes->size(), count, asked, end_text);
        // Half by half, as the filter stored them: a load of both at once would wait for those stores to drain.
        window_ = ByteView(bytes->data(), bytes->size());
        return true;
    }
    void fetch_into_storage(std::size_t count, const char* end_text);
    void check_obtained(std::size_t obtained, std::size_t count, std::size_t asked, const char* end_text) const;
    void wipe_storage() noexcept;

    IOFilter& filter_;
    const char* source_;
    LengthError length_error_;
    std::size_t position_ = 0;
    std::size_t known_end_ = 0;
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
    /// The bytes fetched and not yet taken: in the storage, or in the filter's memory.
    ByteView window_;
    /// Whether the window is all there is of the structure.
    bool whole_ = false;
    std::size_t storage_used_ = 0;
    std::array<std::uint8_t, 256> storage_;
};

/// Gathers the fields of a body or a whole bundle, so that the filter gets them in one piece; into the filter's own
/// memory when it has room for them. Long strings pass through uncopied. Nothing is certain to have been written before
/// `flush`.
class StructWriter {
public:
    explicit StructWriter(IOFilter& filter) : filter_(filter), space_(filter.room()), in_room_(!space_.empty()) {
        if (!in_room_)
            space_ = buffer_;
    }
    StructWriter(const StructWriter&) = delete;
    StructWriter& operator=(const StructWriter&) = delete;

    void write(ByteView bytes) {
        if (bytes.size() > space_.size() - used_)
            return write_beyond_space(bytes);
        std::copy_n(bytes.data(), bytes.size(), space_.data() + used_);
        used_ += bytes.size();
    }
    /// Has `store` put `count` bytes straight where the others are gathered. False, without a call, when they have no
    /// room there.
    template <class Store>
    bool write_in_place(std::size_t count, Store&& store) {
        if (count > space_.size() - used_)
            return false;
        store(space_.data() + used_);
        used_ += count;
        return true;
    }
    /// Inline wherever it is used: the count is nearly always a constant, and a call would pass a few bytes to
    /// `memset`.
    [[gnu::always_inline]] void write_zeros(std::size_t count) {
        if (count > space_.size() - used_)
            return write_zeros_beyond_space(count);
        std::fill_n(space_.data() + used_, count, 0);
        used_ += count;
    }
    /// The zeros that round a body up to a multiple of 8, fewer than 8: stored as one unit where there is room for
    /// one, since the bytes behind them are not yet written. Inline, as `write_zeros` is, and no larger.
    [[gnu::always_inline]] void write_padding(std::size_t count) {
        constexpr std::size_t kUnit = 8;
        if (count == 0)
            return;
        if (kUnit > space_.size() - used_)
            return write_zeros_beyond_space(count);
        std::memset(space_.data() + used_, 0, kUnit);
        used_ += count;
    }
    void flush();

private:
    void write_beyond_space(ByteView bytes);
    void write_zeros_beyond_space(std::size_t count);

    IOFilter& filter_;
    /// Where the bytes are gathered: the filter's room, or the buffer.
    MutableByteView space_;
    bool in_room_;
    std::size_t used_ = 0;
    std::array<std::uint8_t, 1024> buffer_;
};

}  // namespace _kiv::proto::msg::_struct

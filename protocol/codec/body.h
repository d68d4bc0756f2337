#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "protocol/codec/accessors.h"
#include "protocol/codec/body_type.h"
#include "protocol/codec/chain_byte.h"
#include "protocol/codec/fields.h"

namespace _kiv::proto::msg::_struct::body {

/// A link of the chain behind a message's headers: a body, or a bundle of bodies. A sender calls `prepare` and
/// `set_next_type` in either order, then `get_size` and `write`; a receiver calls `read` on a new object and goes on
/// with `get_next_type`. Like its message, it is used by one thread at a time.
class KivpStructExtensionBodyChainElement : public ChainByte {
public:
    virtual ~KivpStructExtensionBodyChainElement() = default;

    /// The code that announces this element.
    virtual std::uint8_t get_type() const noexcept = 0;
    /// Throws `KivpStructException` for a code above 127.
    void set_next_type(std::uint8_t type) {
        if (type & kFlag)
            throw_invalid_next_type();
        set_next_type_unchecked(type);
    }

    /// Brings lengths and inner links up to date, and returns the bytes that `write` then writes. Throws
    /// `KivpStructException` for content that cannot be sent.
    virtual std::size_t prepare() = 0;
    /// The bytes that `write` writes: a multiple of 8, and 0 for a bundle without bodies, which must not be announced.
    virtual std::size_t get_size() const = 0;
    virtual void write(IOFilter& filter) const = 0;
    /// Returns the bytes consumed. Throws `KivpStructException` for malformed content and `KivtIOException` when the
    /// stream ends first.
    virtual std::size_t read(IOFilter& filter) = 0;

protected:
    KivpStructExtensionBodyChainElement() = default;
    KivpStructExtensionBodyChainElement(const KivpStructExtensionBodyChainElement&) = default;
    KivpStructExtensionBodyChainElement& operator=(const KivpStructExtensionBodyChainElement&) = default;

    /// The origin of the exceptions about the chain byte.
    virtual const char* chain_source() const noexcept = 0;

private:
    [[noreturn]] void throw_invalid_next_type() const;
};

/// What a reader asks of a body's length field. Unless it is ignored, no field may reach beyond it.
enum class Length : std::uint8_t {
    kIgnored,  ///< The fields alone say where the body ends.
    kOneUnit,  ///< Exactly 8 bytes, which the fields fill but for the padding that the header counts.
    kPadded,   ///< As many bytes are left behind the fields as the header's pad count says, and fewer than 8.
    kOpen,     ///< Whatever is left behind the fields is dropped.
};

/// What is logged when the length field is wrong.
enum class Complaint : std::uint8_t { kNone, kInternalError, kPadding, kSize };

/// How a body's line in the investigation log ends.
enum class Trace : std::uint8_t {
    kNone,        ///< There is no line.
    kPlain,       ///< With the last field.
    kPadOnWrite,  ///< With the pad count when written.
    kElided,      ///< With the pad count when written, with "..." when read.
    kPadAlways,   ///< With the pad count.
    kWriteOnly,   ///< With the pad count; there is no line when read.
};

enum class Direction : std::uint8_t { kWritten, kRead };

struct BodyFormat {
    const char* source;
    Length length;
    Trace trace;
    Complaint complaint;
    /// What the exception says when the length field is too short for the fields.
    const char* length_error;
};

class InPlaceBodies;

/// The frame of every body: chain byte, pad count and 16-bit length in units of 8 bytes, then the fields, then zeros
/// up to a multiple of 8.
class KivpStructExtensionBody : public KivpStructExtensionBodyChainElement {
public:
    static constexpr std::size_t kHeaderSize = 4;
    static constexpr std::size_t kUnit = 8;
    /// The largest body that is sent. The length field could state more, but peers count a body's bytes in 16 bits.
    static constexpr std::size_t kMaxSize = 65528;

    static constexpr std::size_t padding_for(std::size_t size) noexcept { return (kUnit - size % kUnit) % kUnit; }
    static constexpr std::size_t round_up_to_8(std::size_t size) noexcept { return size + padding_for(size); }
    /// The bytes of the body at the start of `unread`, as its header states them and one unit at least, when they all
    /// lie there.
    static std::optional<ByteView> whole_body(ByteView unread) noexcept {
        if (unread.size() < kUnit)
            return std::nullopt;
        const std::size_t stated = zelt::load_big_endian<std::uint16_t>(unread.data() + 2) * kUnit;
        const std::size_t size = std::max(stated, kUnit);
        return size <= unread.size() ? std::optional(unread.first(size)) : std::nullopt;
    }

    /// Header and fields, without the padding.
    virtual std::size_t get_content_size() const;
    std::size_t get_size() const final { return round_up_to_8(get_content_size()); }

    /// Throws `KivpStructException` for a body above `kMaxSize`.
    virtual void update_length() { set_length(get_content_size()); }
    std::size_t prepare() final {
        update_length();
        return get_length_bytes();
    }

    // As received, or as of the last `update_length`.
    std::uint16_t get_length_units() const noexcept { return length_units_; }
    std::size_t get_length_bytes() const noexcept { return length_units_ * kUnit; }
    std::uint8_t get_pad_count() const noexcept { return pad_count_; }

    void write(IOFilter& filter) const final;
    void write(StructWriter& writer) const { write_body(*this, writer); }
    std::size_t read(IOFilter& filter) final;

    // Of a body's own type, which is final, these call its format, size and fields directly.
    template <std::derived_from<KivpStructExtensionBody> Member>
    friend std::size_t prepare_body(Member& body);
    template <std::derived_from<KivpStructExtensionBody> Member>
    friend void write_body(const Member& body, StructWriter& writer);
    template <std::derived_from<KivpStructExtensionBody> Member>
    friend std::size_t read_body(Member& body, IOFilter& filter);
    template <std::derived_from<KivpStructExtensionBody> Member>
    friend std::size_t read_body(Member& body, InPlaceBodies& bodies);

protected:
    virtual const BodyFormat& format() const noexcept = 0;
    /// The same, as a constant where the body's own type is known.
    template <class Member>
    static const BodyFormat& format_of(const Member& member) noexcept {
        if constexpr (requires { Member::kFormat; })
            return Member::kFormat;
        else
            return static_cast<const KivpStructExtensionBody&>(member).format();
    }
    /// Lists the fields behind the header.
    virtual void code(Fields& io) = 0;
    /// What the investigation log shows behind the chain byte and the length.
    virtual std::string trace_fields(Direction) const { return {}; }

    /// Throws `KivpStructException` when the body would pass `kMaxSize` with `added` bytes in place of `replaced`.
    void require_room(std::size_t added, std::size_t replaced = 0) const;

    /// Sets one of the body's strings, if there is room for it.
    template <class String>
    void store(String& field, ByteView value) {
        require_room(value.size(), field.size());
        field = String(value.begin(), value.end());
    }

private:
    static constexpr std::uint16_t units_for(std::size_t content_size) noexcept {
        return static_cast<std::uint16_t>(round_up_to_8(content_size) / kUnit);
    }
    // The body's name is looked up only to say that it is too large.
    void require_sendable(std::size_t content_size) const {
        if (content_size > kMaxSize)
            throw_unsendable(content_size);
    }
    [[noreturn]] void throw_unsendable(std::size_t content_size) const;
    void set_length(std::size_t content_size) {
        require_sendable(content_size);
        pad_count_ = static_cast<std::uint8_t>(padding_for(content_size));
        length_units_ = units_for(content_size);
    }

    const char* chain_source() const noexcept final;
    /// What to fetch first of a body: no body is shorter than one unit, so the header comes with the first fields; and
    /// one that lies whole in the filter's memory, as its header says, comes in one piece.
    static std::size_t first_piece(IOFilter& filter) {
        const std::optional<ByteView> unread = filter.peek_in_place();
        const std::optional<ByteView> whole = unread ? whole_body(*unread) : std::nullopt;
        return whole ? whole->size() : kUnit;
    }
    // The steps of reading, inline so that a body's own format decides them where it is known.
    template <class Member>
    static std::size_t read_framed(Member& member, StructReader& reader);
    /// Reads what follows the header, which the reader has passed already. Kept out of line, so that the two ways
    /// of reading a body share one copy of its fields.
    template <class Member>
    [[gnu::noinline]] static std::size_t read_behind_header(Member& member, StructReader& reader);
    void read_header(StructReader& reader);
    void take_header(const std::uint8_t* header) {
        set_next_type(header[0]);
        pad_count_ = header[1];
        length_units_ = zelt::load_big_endian<std::uint16_t>(header + 2);
    }
    void bound(const BodyFormat& rules, StructReader& reader) const;
    void read_padding(const BodyFormat& rules, StructReader& reader) const;
    [[noreturn]] void refuse_length(const BodyFormat& rules) const;
    /// Logs, where the format asks for it, that too much is left behind the fields.
    [[noreturn]] void refuse_padding(const BodyFormat& rules, const StructReader& reader) const;
    void trace(Direction direction, std::uint16_t length_units, std::uint8_t pad_count) const;

    std::uint8_t pad_count_ = 0;
    std::uint16_t length_units_ = 0;
};

/// The rest of a message that the filter holds whole in memory, so that a run of bodies is read where it lies with no
/// call to the filter for each. What they take is consumed from the filter in one piece, by `settle`, before anything
/// else reads from it. From a filter that streams, each body is read from the filter.
class InPlaceBodies {
public:
    explicit InPlaceBodies(IOFilter& filter) : filter_(filter), unread_(filter.peek_in_place()) {}
    InPlaceBodies(const InPlaceBodies&) = delete;
    InPlaceBodies& operator=(const InPlaceBodies&) = delete;

    IOFilter& filter() const noexcept { return filter_; }
    /// The next body, when it lies here whole as its header states.
    std::optional<ByteView> next_body() const noexcept {
        return unread_ ? KivpStructExtensionBody::whole_body(*unread_) : std::nullopt;
    }
    /// The next `count` bytes are read.
    void take(std::size_t count) noexcept {
        unread_ = unread_->subspan(count);
        taken_ += count;
    }
    /// Has `read` take what follows from the filter itself.
    template <class Read>
    std::size_t read_from_filter(Read&& read) {
        settle();
        const std::size_t consumed = read(filter_);
        // A filter that streams goes on streaming.
        if (unread_)
            unread_ = filter_.peek_in_place();
        return consumed;
    }
    /// Consumes from the filter what was taken here.
    void settle() {
        if (taken_ != 0)
            filter_.read_in_place(std::exchange(taken_, 0));
    }

private:
    IOFilter& filter_;
    std::optional<ByteView> unread_;
    std::size_t taken_ = 0;
};

/// A body's bytes, as `get_size` gives them.
template <std::derived_from<KivpStructExtensionBody> Member>
std::size_t body_size(const Member& member) {
    return KivpStructExtensionBody::round_up_to_8(member.get_content_size());
}

/// A body whose `update_length` is the one that brings nothing but the length up to date.
template <class Member>
concept PlainLength =
    std::is_final_v<Member> && std::is_same_v<decltype(&Member::update_length), void (KivpStructExtensionBody::*)()>;

/// What `prepare` does.
template <std::derived_from<KivpStructExtensionBody> Member>
std::size_t prepare_body(Member& member) {
    if constexpr (PlainLength<Member>)
        member.set_length(member.get_content_size());
    else
        member.update_length();
    return member.get_length_bytes();
}

template <std::derived_from<KivpStructExtensionBody> Member>
void write_body(const Member& member, StructWriter& writer) {
    const KivpStructExtensionBody& body = member;
    const BodyFormat& rules = KivpStructExtensionBody::format_of(member);
    // The header is worked out afresh, so it always describes the bytes that follow it.
    const std::size_t content_size = member.get_content_size();
    body.require_sendable(content_size);
    const auto pad_count = static_cast<std::uint8_t>(KivpStructExtensionBody::padding_for(content_size));
    const std::uint16_t length_units = KivpStructExtensionBody::units_for(content_size);

    std::array<std::uint8_t, KivpStructExtensionBody::kHeaderSize> header{body.chain_, pad_count};
    zelt::store_big_endian(&header[2], length_units);
    writer.write(header);
    Fields io(rules.source, writer);
    for_output(body).code(io);
    writer.write_padding(pad_count);
    if (is_tracing())
        body.trace(Direction::kWritten, length_units, pad_count);
}

inline void KivpStructExtensionBody::read_header(StructReader& reader) {
    std::array<std::uint8_t, kHeaderSize> header;
    reader.read(header);
    take_header(header.data());
}

inline void KivpStructExtensionBody::bound(const BodyFormat& rules, StructReader& reader) const {
    if (rules.length == Length::kIgnored)
        return reader.expect(kUnit - kHeaderSize);

    if (rules.length == Length::kOneUnit && length_units_ != 1)
        refuse_length(rules);
    const char* log_line =
        rules.complaint == Complaint::kPadding ? "Unexpected padding in reading data chunk." : nullptr;
    reader.set_limit(get_length_bytes(), {rules.length_error, log_line});
    reader.expect(reader.remaining());
}

inline void KivpStructExtensionBody::read_padding(const BodyFormat& rules, StructReader& reader) const {
    const std::size_t rest = reader.remaining();
    // Every writer counts the padding that it writes, so a pad count that says otherwise marks a malformed body.
    if (rules.length != Length::kOpen && (rest >= kUnit || rest != pad_count_))
        refuse_padding(rules, reader);
    reader.skip(rest);
}

template <std::derived_from<KivpStructExtensionBody> Member>
std::size_t read_body(Member& member, IOFilter& filter) {
    const BodyFormat& rules = KivpStructExtensionBody::format_of(member);
    StructReader reader(filter, rules.source);
    // Only a body whose length is heeded and may pass one unit is worth the look ahead.
    const bool sized = rules.length == Length::kOpen || rules.length == Length::kPadded;
    reader.expect(sized ? KivpStructExtensionBody::first_piece(filter) : KivpStructExtensionBody::kUnit);
    return KivpStructExtensionBody::read_framed(member, reader);
}

/// The same, from the bytes of the message where the body lies whole; only a body whose fields alone say where it ends
/// is read from the filter.
template <std::derived_from<KivpStructExtensionBody> Member>
std::size_t read_body(Member& member, InPlaceBodies& bodies) {
    const BodyFormat& rules = KivpStructExtensionBody::format_of(member);
    const std::optional<ByteView> piece = rules.length == Length::kIgnored ? std::nullopt : bodies.next_body();
    if (!piece)
        return bodies.read_from_filter([&](IOFilter& filter) { return read_body(member, filter); });
    // The header lies in the piece, which is one unit at least.
    static_cast<KivpStructExtensionBody&>(member).take_header(piece->data());
    StructReader reader(bodies.filter(), rules.source, *piece, KivpStructExtensionBody::kHeaderSize);
    const std::size_t consumed = KivpStructExtensionBody::read_behind_header(member, reader);
    bodies.take(consumed);
    return consumed;
}

template <class Member>
std::size_t KivpStructExtensionBody::read_framed(Member& member, StructReader& reader) {
    static_cast<KivpStructExtensionBody&>(member).read_header(reader);
    return read_behind_header(member, reader);
}

template <class Member>
std::size_t KivpStructExtensionBody::read_behind_header(Member& member, StructReader& reader) {
    KivpStructExtensionBody& body = member;
    const BodyFormat& rules = format_of(member);
    body.bound(rules, reader);
    Fields io(rules.source, reader);
    body.code(io);
    if (rules.length != Length::kIgnored)
        body.read_padding(rules, reader);
    if (is_tracing())
        body.trace(Direction::kRead, body.length_units_, body.pad_count_);
    return reader.position();
}

/// Base of the class `KivpStruct<Name>ExtensionBody`: states how it is announced, checked and logged.
template <zelt::_rt::TypeText Name, std::uint8_t Type, Length LengthRule, Trace TraceStyle = Trace::kNone,
          Complaint OnBadLength = Complaint::kNone, zelt::_rt::TypeText LengthError = "">
class Body : public KivpStructExtensionBody {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr const char* kSource =
        kJoinedName<"_kiv::proto::msg::_struct::body::KivpStruct", Name, "ExtensionBody">.data();

    static constexpr BodyFormat kFormat{kSource, LengthRule, TraceStyle, OnBadLength, LengthError.text};

    std::uint8_t get_type() const noexcept final { return Type; }

private:
    const BodyFormat& format() const noexcept final { return kFormat; }
};

}  // namespace _kiv::proto::msg::_struct::body

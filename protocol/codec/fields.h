#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "protocol/codec/stream.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct {

/// Bytes that are written as zeros and ignored when read.
struct Reserved {
    std::size_t count;
};

/// A field whose width is known before it is coded.
template <class T>
concept FixedWidthField = std::unsigned_integral<T> || std::same_as<T, Reserved>;

/// A string field that a reading pass sizes and then fills: `Bytes`, a buffer that wipes itself, `SmallBytes`.
template <class String>
concept ByteString = requires(String& string, std::size_t size) {
    string.resize(size);
    MutableByteView(string);
};

/// The most that a 16-bit length can announce.
inline constexpr std::size_t kMaxStringLength = 0xFFFF;

/// One pass over the fields of a structure, which sizes, writes or reads them. A structure lists its fields once, in
/// `code(Fields&)`, so the three cannot disagree. Only a reading pass changes the structure.
///
///     io(flags_, Reserved{1});
///     const std::size_t length = io.length_of(path_);
///     io.bytes(path_, length);
class Fields {
public:
    explicit Fields(const char* source) noexcept : source_(source) {}
    Fields(const char* source, StructWriter& writer) noexcept : source_(source), writer_(&writer) {}
    Fields(const char* source, StructReader& reader) noexcept : source_(source), reader_(&reader) {}

    bool is_reading() const noexcept { return reader_ != nullptr; }
    bool is_writing() const noexcept { return writer_ != nullptr; }
    bool is_sizing() const noexcept { return !reader_ && !writer_; }
    /// The bytes counted by a sizing pass.
    std::size_t size() const noexcept { return size_; }
    /// Only while reading.
    StructReader& reader() const noexcept { return *reader_; }

    /// Codes each argument in turn: a big-endian integer, an array of them, `Reserved` bytes or a nested structure.
    template <class... Field>
    void operator()(Field&&... fields) {
        if constexpr (sizeof...(Field) > 1 && (FixedWidthField<std::remove_cvref_t<Field>> && ...))
            code_run(fields...);
        else
            (code(fields), ...);
    }

    /// Codes every entry that `list` has.
    template <class List>
    void each(List& list) {
        for (auto& entry : list)
            code(entry);
    }

    template <std::unsigned_integral T>
    void little_endian(T& value) {
        integer<T, zelt::load_little_endian<T>, zelt::store_little_endian<T>>(value);
    }

    /// Codes how many entries `list` has, or will have once it is read, and returns that number.
    template <std::unsigned_integral Length = std::uint16_t, class List>
    std::size_t length_of(const List& list) {
        auto length = static_cast<Length>(list.size());
        if (is_writing() && length != list.size())
            fail();
        code(length);
        return is_reading() ? length : list.size();
    }

    /// A string whose length was coded earlier. A peer's length is checked before any memory is taken for it.
    template <ByteString String>
    void bytes(String& string, std::size_t length, const char* end_text = nullptr) {
        if (is_reading()) {
            reader_->require(length);
            string.resize(length);
            reader_->read(string, end_text);
        } else if (is_writing() && string.size() != length) {
            fail();
        } else {
            size_ += length - string.size();
            put(string);
        }
    }

    /// A string directly behind its 16-bit length.
    void counted(Bytes& string, const char* end_text = nullptr) { bytes(string, length_of(string), end_text); }

    /// Bytes that are sized or written, but read some other way.
    void put(ByteView view) {
        size_ += view.size();
        if (writer_)
            writer_->write(view);
    }

    /// Lets a reading pass fetch the next `count` bytes in one piece.
    void expect(std::size_t count) {
        if (reader_) {
            reader_->require(count);
            reader_->expect(count);
        }
    }

    /// Throws `KivpStructException` in the structure's name.
    [[noreturn]] void fail() const;

private:
    static std::size_t width_of(Reserved reserved) noexcept { return reserved.count; }
    static std::size_t width_of(std::unsigned_integral auto field) noexcept { return sizeof field; }
    static void store_field(std::uint8_t*& at, Reserved reserved) noexcept { at = std::fill_n(at, reserved.count, 0); }
    template <std::unsigned_integral T>
    static void store_field(std::uint8_t*& at, T field) noexcept {
        zelt::store_big_endian(at, field);
        at += sizeof field;
    }

    static void load_field(const std::uint8_t*& at, Reserved reserved) noexcept { at += reserved.count; }
    template <std::unsigned_integral T>
    static void load_field(const std::uint8_t*& at, T& field) noexcept {
        field = zelt::load_big_endian<T>(at);
        at += sizeof field;
    }

    /// Fields side by side, of a width known at once: stored in one piece where the writer has room for them, loaded
    /// in one piece where the reader has fetched them all already, and coded one by one where not.
    template <class... Field>
    void code_run(Field&... fields) {
        const std::size_t width = (width_of(fields) + ...);
        if (writer_) {
            if (!writer_->write_in_place(width, [&](std::uint8_t* at) { (store_field(at, fields), ...); }))
                return code_each(fields...);
            size_ += width;
        } else if (reader_) {
            if (!reader_->read_in_place(width, [&](const std::uint8_t* at) { (load_field(at, fields), ...); }))
                code_each(fields...);
        } else {
            size_ += width;
        }
    }

    /// Kept out of line, so that a run is coded in place where its structure lists it.
    template <class... Field>
    [[gnu::noinline]] void code_each(Field&... fields) {
        (code(fields), ...);
    }

    template <class T, auto load, auto store>
    void integer(T& value) {
        std::array<std::uint8_t, sizeof(T)> raw;
        if (reader_) {
            reader_->read(raw);
            value = load(raw.data());
        } else {
            store(raw.data(), value);
            put(raw);
        }
    }

    template <std::unsigned_integral T>
    void code(T& value) {
        integer<T, zelt::load_big_endian<T>, zelt::store_big_endian<T>>(value);
    }
    template <class T, std::size_t Count>
    void code(std::array<T, Count>& values) {
        each(values);
    }
    template <class Structure>
    auto code(Structure& structure) -> decltype(structure.code(*this)) {
        structure.code(*this);
    }
    void code(Reserved reserved) {
        size_ += reserved.count;
        if (reader_)
            reader_->skip(reserved.count);
        else if (writer_)
            writer_->write_zeros(reserved.count);
    }

    const char* source_;
    StructWriter* writer_ = nullptr;
    StructReader* reader_ = nullptr;
    std::size_t size_ = 0;
};

/// For the passes that size or write: they share `code` with the reading pass, but change nothing.
template <class Structure>
Structure& for_output(const Structure& structure) noexcept {
    return const_cast<Structure&>(structure);
}

/// Returns `string` if a 16-bit length can announce it, and throws `KivpStructException` otherwise.
ByteView checked_string(zelt::_rt::Origin origin, ByteView string);

/// True when the investigation log wants a line for every structure.
inline bool is_tracing() noexcept {
    return zelt::_std::is_logged(zelt::_std::LogChannel::kInvestigation, zelt::_std::LogLevel::kDebug);
}

void append_trace_field(std::string& text, std::uint64_t value, std::size_t width);

/// "[01][0203]": each integer in hexadecimal at its own width, and for a string its length.
template <class... Field>
std::string hex_fields(const Field&... fields) {
    std::string text;
    const auto add = [&]<class T>(const T& field) {
        if constexpr (std::unsigned_integral<T>)
            append_trace_field(text, field, sizeof field);
        else
            append_trace_field(text, field.size(), sizeof(std::uint16_t));
    };
    (add(fields), ...);
    return text;
}

/// A class's qualified name, put together at compile time.
template <zelt::_rt::TypeText... Parts>
inline constexpr auto kJoinedName = [] {
    std::array<char, (sizeof Parts.text + ...)> name{};
    char* end = name.data();
    ((end = std::copy_n(Parts.text, sizeof Parts.text - 1, end)), ...);
    return name;
}();

/// Base of the records that have no body header and travel inside a body or a message. `Self` gives `code(Fields&)`.
template <zelt::_rt::TypeText Name, class Self>
class ValueStructure {
public:
    static constexpr const char* kSource = kJoinedName<"_kiv::proto::msg::_struct::body::KivpStruct", Name>.data();

    std::size_t get_size() const {
        Fields io(kSource);
        for_output(self()).code(io);
        return io.size();
    }

    void prepare() noexcept {}

    void write(IOFilter& filter) const {
        StructWriter writer(filter);
        Fields io(kSource, writer);
        for_output(self()).code(io);
        writer.flush();
    }

    /// Returns the bytes consumed; a structure that asks for more than `limit` is malformed.
    std::size_t read(IOFilter& filter, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
        StructReader reader(filter, kSource);
        reader.set_limit(limit);
        Fields io(kSource, reader);
        static_cast<Self&>(*this).code(io);
        return reader.position();
    }

    void reset() { static_cast<Self&>(*this) = Self(); }

private:
    const Self& self() const noexcept { return static_cast<const Self&>(*this); }
};

}  // namespace _kiv::proto::msg::_struct

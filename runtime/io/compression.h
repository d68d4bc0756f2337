#pragma once

// Streams in the zlib format (RFC 1950), driven in steps. Each has an input and an output buffer of one fixed size,
// allocates nothing once it exists, and belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/core/bytes.h"
#include "runtime/core/exception.h"

namespace zelt::util::zip {

/// The compressed data is malformed.
using ZeltDataFormatException = _rt::ExceptionType<"zelt::_rt::ZeltDataFormatException", _rt::ZeltException>;

namespace _spi {

/// What the two directions have in common.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    /// Copies at most the buffer size. Earlier input and output that are still pending are dropped.
    virtual void set_input(ByteView bytes) = 0;
    /// All input is consumed and all output handed out. Never true of an inflater at the end of its stream.
    virtual bool needs_input() const = 0;
    /// The end of the stream is reached and all output handed out.
    virtual bool finished() const noexcept = 0;
    /// For a deflater before its very first step; for an inflater when it needs one.
    virtual void set_dictionary(ByteView dictionary) = 0;

    /// Starts a new stream. The totals keep counting.
    virtual void reset() = 0;
    virtual void end() noexcept = 0;

    virtual std::uint32_t get_adler() const noexcept = 0;
    virtual std::uint64_t get_bytes_read() const noexcept = 0;
    virtual std::uint64_t get_bytes_written() const noexcept = 0;
};

class ZeltDeflaterSpi : public Stream {
public:
    /// Declares the input that was set to be the last. Call it before that input is drained.
    virtual void finish() noexcept = 0;
    /// Hands out pending output after at most one step, and returns its length. Not while `needs_input`.
    virtual std::size_t deflate(MutableByteView buffer) = 0;

    /// -1 (the default) to 9.
    virtual void set_level(int level) = 0;
    /// 0 is the default, 1 filtered, 2 Huffman only.
    virtual void set_strategy(int strategy) = 0;
};

class ZeltInflaterSpi : public Stream {
public:
    /// Hands out pending output after at most one step, and returns its length. Throws `ZeltDataFormatException`.
    virtual std::size_t inflate(MutableByteView buffer) = 0;
    /// While this is true `inflate` makes no progress, though neither `finished` nor `needs_input` is.
    virtual bool needs_dictionary() const noexcept = 0;
    /// The input that is not consumed yet.
    virtual std::size_t get_remaining() const noexcept = 0;
};

}  // namespace _spi

/// For each message: `set_input`, `finish`, `deflate` until `needs_input`, `reset`.
class ZeltDeflater : public _spi::ZeltDeflaterSpi {
public:
    static std::unique_ptr<ZeltDeflater> create(int level, std::uint32_t buffer_size);
};

/// For each chunk of a message: `set_input`, then `inflate` until `finished` or `needs_input`.
class ZeltInflater : public _spi::ZeltInflaterSpi {
public:
    static std::unique_ptr<ZeltInflater> create(std::uint32_t buffer_size);
};

}  // namespace zelt::util::zip

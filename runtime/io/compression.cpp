#include "runtime/io/compression.h"

#include <algorithm>
#include <utility>

#include <zlib.h>

namespace zelt::util::zip {
namespace _spi::zlib {
namespace {

using _rt::ZeltIllegalArgumentException;
using _rt::ZeltIllegalStateException;

constexpr char kDeflaterSource[] = "zelt::util::zip::_spi::zlib::ZeltZLibDeflater";
constexpr char kInflaterSource[] = "zelt::util::zip::_spi::zlib::ZeltZLibInflater";

void expect(_rt::Origin origin, bool condition) {
    if (!condition)
        _rt::throw_internal_error<_rt::ZeltStdException>(origin);
}

int in_range(int value, int lowest, int highest) {
    if (value < lowest || value > highest)
        throw ZeltIllegalArgumentException(kDeflaterSource);
    return value;
}

/// The buffers and the bookkeeping of either direction. `End` is zlib's function that releases the stream.
template <class Interface, const char* Source, int (*End)(z_streamp)>
class ZLibStream : public Interface {
public:
    ~ZLibStream() override { End(&stream_); }

    void set_input(ByteView bytes) override {
        if (bytes.size() > input_.size())
            throw ZeltIllegalArgumentException(Source, "The given input buffer length is over one you set.");
        std::ranges::copy(bytes, input_.begin());
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(bytes.size());
        has_input_ = true;
        step_due_ = true;
        pending_ = {};
    }

    bool needs_input() const override {
        if (has_input_ && (step_due_ || !pending_.empty()))
            return false;
        // zlib leaves input behind only when it runs out of room.
        expect(Source, stream_.avail_in == 0);
        return true;
    }

    bool finished() const noexcept override { return stream_end_ && pending_.empty(); }

    // zlib ignores a second release, and refuses any other use of a released stream.
    void end() noexcept override { End(&stream_); }

    std::uint32_t get_adler() const noexcept override { return static_cast<std::uint32_t>(stream_.adler); }
    std::uint64_t get_bytes_read() const noexcept override { return bytes_read_; }
    std::uint64_t get_bytes_written() const noexcept override { return bytes_written_; }

protected:
    explicit ZLibStream(std::uint32_t buffer_size) : input_(buffer_size), output_(buffer_size) {
        if (buffer_size == 0)
            throw ZeltIllegalArgumentException(Source);
    }

    /// Gives `call` the whole output buffer to fill, and makes what it produced the pending output.
    template <class Call>
    int run_step(Call call) {
        stream_.next_out = output_.data();
        stream_.avail_out = static_cast<uInt>(output_.size());
        const uInt offered = stream_.avail_in;
        const int result = call();
        expect(Source, result != Z_STREAM_ERROR);
        if (result == Z_DATA_ERROR)
            throw ZeltDataFormatException(Source);

        pending_ = ByteView(output_).first(output_.size() - stream_.avail_out);
        step_due_ = stream_.avail_out == 0 || result == Z_NEED_DICT;
        stream_end_ = stream_end_ || result == Z_STREAM_END;
        bytes_read_ += offered - stream_.avail_in;
        bytes_written_ += pending_.size();
        return result;
    }

    std::size_t hand_out(MutableByteView buffer) noexcept {
        const std::size_t count = std::min(pending_.size(), buffer.size());
        std::copy_n(pending_.data(), count, buffer.data());
        pending_ = pending_.subspan(count);
        return count;
    }

    void restart(int (*reset_stream)(z_streamp)) {
        stream_.avail_in = 0;
        expect(Source, reset_stream(&stream_) == Z_OK);
        has_input_ = step_due_ = stream_end_ = false;
        pending_ = {};
    }

    z_stream stream_{};
    ByteView pending_;
    bool has_input_ = false;
    bool step_due_ = false;  ///< The input is new, or the last step could not go on.
    bool stream_end_ = false;

private:
    Bytes input_;
    Bytes output_;
    std::uint64_t bytes_read_ = 0;
    std::uint64_t bytes_written_ = 0;
};

class ZeltZLibDeflater final : public ZLibStream<ZeltDeflater, kDeflaterSource, deflateEnd> {
public:
    ZeltZLibDeflater(int level, std::uint32_t buffer_size)
        : ZLibStream(buffer_size), level_(in_range(level, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION)) {
        expect(kDeflaterSource, deflateInit(&stream_, level_) == Z_OK);
    }

    void set_input(ByteView bytes) override {
        if (flush_ == Z_FINISH)
            throw ZeltIllegalStateException(kDeflaterSource, "The deflater already set into finishing sate.");
        ZLibStream::set_input(bytes);
    }

    void finish() noexcept override { flush_ = Z_FINISH; }

    std::size_t deflate(MutableByteView buffer) override {
        if (needs_input())
            throw ZeltIllegalStateException(kDeflaterSource);
        if (pending_.empty())
            run_step([this] { return step(); });
        const std::size_t count = hand_out(buffer);
        if (flush_ == Z_FINISH && pending_.empty())
            expect(kDeflaterSource, stream_end_ || step_due_);
        return count;
    }

    void set_level(int level) override {
        level_ = in_range(level, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION);
        parameters_changed_ = true;
    }

    void set_strategy(int strategy) override {
        strategy_ = in_range(strategy, Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY);
        parameters_changed_ = true;
    }

    void set_dictionary(ByteView dictionary) override {
        if (started_)
            throw ZeltIllegalStateException(kDeflaterSource);
        expect(kDeflaterSource,
               deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())) == Z_OK);
    }

    void reset() override {
        restart(deflateReset);
        flush_ = Z_NO_FLUSH;
        closing_ = false;
    }

private:
    int step() {
        started_ = true;
        // zlib takes no new parameters while it closes a stream: they wait for the next one.
        if (parameters_changed_ && !closing_) {
            if (const int result = apply_parameters(); result != Z_OK)
                return result;
        }
        closing_ = flush_ == Z_FINISH;
        return ::deflate(&stream_, flush_);
    }

    /// Ends the current block first, and answers `Z_BUF_ERROR` when that needs another step.
    int apply_parameters() {
        // Input that zlib could see now would still be compressed the old way.
        const uInt held_back = std::exchange(stream_.avail_in, 0);
        const int result = deflateParams(&stream_, level_, strategy_);
        stream_.avail_in = held_back;
        parameters_changed_ = result != Z_OK;
        return result;
    }

    int level_;
    int strategy_ = Z_DEFAULT_STRATEGY;
    int flush_ = Z_NO_FLUSH;
    bool parameters_changed_ = false;
    bool started_ = false;
    bool closing_ = false;
};

class ZeltZLibInflater final : public ZLibStream<ZeltInflater, kInflaterSource, inflateEnd> {
public:
    explicit ZeltZLibInflater(std::uint32_t buffer_size) : ZLibStream(buffer_size) {
        expect(kInflaterSource, inflateInit(&stream_) == Z_OK);
    }

    std::size_t inflate(MutableByteView buffer) override {
        if (finished() || needs_input())
            return 0;
        if (pending_.empty())
            needs_dictionary_ = run_step([this] { return ::inflate(&stream_, Z_NO_FLUSH); }) == Z_NEED_DICT;
        return hand_out(buffer);
    }

    bool needs_input() const override { return !stream_end_ && ZLibStream::needs_input(); }
    bool needs_dictionary() const noexcept override { return needs_dictionary_; }
    std::size_t get_remaining() const noexcept override { return stream_.avail_in; }

    void set_dictionary(ByteView dictionary) override {
        if (!needs_dictionary_)
            throw ZeltIllegalStateException(kInflaterSource);
        expect(kInflaterSource,
               inflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())) == Z_OK);
        needs_dictionary_ = false;
    }

    void reset() override {
        restart(inflateReset);
        needs_dictionary_ = false;
    }

private:
    bool needs_dictionary_ = false;
};

}  // namespace
}  // namespace _spi::zlib

std::unique_ptr<ZeltDeflater> ZeltDeflater::create(int level, std::uint32_t buffer_size) {
    return _rt::translate_bad_alloc("zelt::util::zip::ZeltDeflator",
                                    [&] { return std::make_unique<_spi::zlib::ZeltZLibDeflater>(level, buffer_size); });
}

std::unique_ptr<ZeltInflater> ZeltInflater::create(std::uint32_t buffer_size) {
    return _rt::translate_bad_alloc("zelt::util::zip::ZeltInflator",
                                    [&] { return std::make_unique<_spi::zlib::ZeltZLibInflater>(buffer_size); });
}

}  // namespace zelt::util::zip

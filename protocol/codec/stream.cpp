#include "protocol/codec/stream.h"

#include <string.h>

#include "protocol/base/transport_exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct {

using filter::ReadPosition;
using transport::io::KivtIOException;
using zelt::_rt::Origin;

void throw_end_of_stream(Origin origin, std::size_t obtained, std::size_t wanted) {
    zelt_log_info(origin.source, "Unexpected end of stream (%zu < %zu).", obtained, wanted);
    throw KivtIOException(origin);
}

void throw_end_of_stream(Origin origin, const char* text) {
    zelt_log_info(origin.source, "%s", text);
    throw KivtIOException(origin);
}

StructReader::~StructReader() {
    // An answer to a challenge may hold a password.
    explicit_bzero(window_.data(), window_used_);
}

void StructReader::set_limit(std::size_t size, LengthError error) {
    length_error_ = error;
    if (size < position_)
        throw_length_error();
    limit_ = size;
}

void StructReader::throw_length_error() const {
    if (length_error_.log_line)
        zelt_log_info(source_, "%s", length_error_.log_line);
    throw KivpStructException(source_, length_error_.message);
}

void StructReader::skip(std::size_t count) {
    require(count);
    std::array<std::uint8_t, 64> dropped;
    while (count > 0) {
        const std::size_t step = std::min(count, dropped.size());
        read({dropped.data(), step});
        count -= step;
    }
}

void StructReader::read_beyond_window(MutableByteView target, const char* end_text) {
    const std::size_t buffered = window_end_ - window_start_;
    take_from_window(target.first(buffered));
    target = target.subspan(buffered);

    const std::size_t known = known_end_ > position_ ? known_end_ - position_ : 0;
    const std::size_t ahead = std::min(known, window_.size());
    const bool direct = ahead <= target.size();
    const MutableByteView piece = direct ? target : MutableByteView(window_).first(ahead);
    if (!direct)
        window_used_ = std::max(window_used_, ahead);

    // A read ahead that comes back short is no error until a field needs the missing bytes.
    const std::size_t obtained = filter_.read(piece, ReadPosition::kInsideMessage);
    if (obtained < target.size()) {
        if (end_text)
            throw_end_of_stream(source_, end_text);
        throw_end_of_stream(source_, obtained, piece.size());
    }

    if (direct) {
        position_ += obtained;
    } else {
        window_start_ = 0;
        window_end_ = obtained;
        take_from_window(target);
    }
}

void StructWriter::write_zeros(std::size_t count) {
    static constexpr std::array<std::uint8_t, 8> kZeros{};
    while (count > 0) {
        const std::size_t step = std::min(count, kZeros.size());
        write({kZeros.data(), step});
        count -= step;
    }
}

void StructWriter::flush() {
    if (used_ == 0)
        return;
    filter_.write({buffer_.data(), used_});
    explicit_bzero(buffer_.data(), used_);
    used_ = 0;
}

}  // namespace _kiv::proto::msg::_struct

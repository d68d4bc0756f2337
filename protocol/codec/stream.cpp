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

void StructReader::wipe_storage() noexcept {
    explicit_bzero(storage_.data(), storage_used_);
}

void StructReader::throw_length_error() const {
    if (length_error_.log_line)
        zelt_log_info(source_, "%s", length_error_.log_line);
    throw KivpStructException(source_, length_error_.message);
}

void StructReader::read_beyond_window(MutableByteView target, const char* end_text) {
    const std::size_t buffered = window_.size();
    if (whole_)
        check_obtained(buffered, target.size(), target.size(), end_text);
    take_from_window(target.first(buffered));
    target = target.subspan(buffered);

    if (!fetch_in_place(target.size(), end_text)) {
        if (to_fetch(target.size()) == target.size()) {
            // Nothing is known beyond the field, so it is read straight into place.
            const std::size_t obtained = filter_.read(target, ReadPosition::kInsideMessage);
            check_obtained(obtained, target.size(), target.size(), end_text);
            position_ += obtained;
            return;
        }
        fetch_into_storage(target.size(), end_text);
    }
    take_from_window(target);
}

void StructReader::skip_beyond_window(std::size_t count) {
    if (whole_)
        check_obtained(window_.size(), count, count, nullptr);
    while (count > window_.size()) {
        count -= window_.size();
        drop_from_window(window_.size());
        const std::size_t step = std::min(count, storage_.size());
        if (!fetch_in_place(step, nullptr))
            fetch_into_storage(step, nullptr);
    }
    drop_from_window(count);
}

void StructReader::fetch_into_storage(std::size_t count, const char* end_text) {
    const std::size_t asked = to_fetch(count);
    storage_used_ = std::max(storage_used_, asked);
    const std::size_t obtained = filter_.read(MutableByteView(storage_).first(asked), ReadPosition::kInsideMessage);
    check_obtained(obtained, count, asked, end_text);
    window_ = ByteView(storage_).first(obtained);
}

void StructReader::check_obtained(std::size_t obtained, std::size_t count, std::size_t asked,
                                  const char* end_text) const {
    // A read ahead that comes back short is no error until a field needs the missing bytes.
    if (obtained >= count)
        return;
    if (end_text)
        throw_end_of_stream(source_, end_text);
    throw_end_of_stream(source_, obtained, asked);
}

void StructWriter::write_beyond_space(ByteView bytes) {
    flush();
    if (bytes.size() > space_.size())
        return filter_.write(bytes);
    write(bytes);
}

void StructWriter::write_zeros_beyond_space(std::size_t count) {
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
    if (in_room_) {
        filter_.commit(used_);
        space_ = space_.subspan(used_);
    } else {
        filter_.write({buffer_.data(), used_});
        explicit_bzero(buffer_.data(), used_);
    }
    used_ = 0;
}

}  // namespace _kiv::proto::msg::_struct

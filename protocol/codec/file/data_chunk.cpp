#include "protocol/codec/file/data_chunk.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "product/services/system.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using _kiv::_rt::KivSystem;
using zelt::_rt::report_current_exception;

constexpr std::chrono::milliseconds kMemoryRetryInterval{16};
/// The most that is allocated on a peer's word alone. After that the buffer at most doubles what has arrived.
constexpr std::size_t kFirstStep = 1024 * 1024;

void reserve_or_wait(Bytes& buffer, std::size_t capacity, const IOFilter& filter) {
    for (;;) {
        try {
            return buffer.reserve(capacity);
        } catch (const std::bad_alloc&) {
            // Without a callback nothing could ever end the wait.
            if (!filter.has_callback() || filter.is_app_finished())
                throw KivpStructException(KivpStructDataChunk::kSource);
            std::this_thread::sleep_for(kMemoryRetryInterval);
        }
    }
}

}  // namespace

void DataBufferDeleter::operator()(std::uint8_t* block) const noexcept {
    try {
        KivSystem::deallocate(block);
    } catch (...) {
        report_current_exception(KivpStructDataChunk::kSource);
    }
}

void KivpStructDataChunk::store_info(std::uint8_t flags, ByteView info) {
    info_ = checked_string(kSource, info);
    info_length_ = static_cast<std::uint16_t>(info.size());
    flags_ = flags;
}

void KivpStructDataChunk::assign_info(std::uint8_t flags, Bytes info) {
    store_info(flags, info);
    info_buffer_ = std::move(info);
}

void KivpStructDataChunk::store_data(std::uint64_t value64, ByteView data) noexcept {
    value64_ = value64;
    data_ = data;
}

void KivpStructDataChunk::assign_data(std::uint64_t value64, std::size_t length, DataBuffer data) noexcept {
    store_data(value64, {data.get(), length});
    data_buffer_ = std::move(data);
}

void KivpStructDataChunk::code(Fields& io) {
    io.expect(kHeadSize);
    io(flags_, info_length_, value32_, value64_);
}

void KivpStructDataChunk::write_data(IOFilter& filter) const {
    for (const ByteView part : {info_, data_}) {
        if (!part.empty())
            filter.write(part);
    }
}

std::size_t KivpStructDataChunk::read_data(IOFilter& filter, std::size_t data_length) {
    StructReader reader(filter, kSource);
    return read_data(reader, data_length);
}

std::size_t KivpStructDataChunk::read_data(StructReader& reader, std::size_t data_length) {
    info_ = data_ = {};
    read_buffer_.clear();
    reserve_or_wait(read_buffer_, info_length_ + std::min(data_length, kFirstStep), reader.filter());
    receive(reader, info_length_, "Unexpected end of stream at receiving DataChunk (p2).");
    receive(reader, data_length, "Unexpected end of stream at receiving DataChunk (p3).");
    info_ = ByteView(read_buffer_).first(info_length_);
    data_ = ByteView(read_buffer_).subspan(info_length_);
    return read_buffer_.size();
}

void KivpStructDataChunk::receive(StructReader& reader, std::size_t count, const char* end_text) {
    while (count > 0) {
        const std::size_t filled = read_buffer_.size();
        const std::size_t step = std::min(count, std::max(filled, kFirstStep));
        reserve_or_wait(read_buffer_, filled + step, reader.filter());
        read_buffer_.resize(filled + step);
        reader.read(MutableByteView(read_buffer_).last(step), end_text);
        count -= step;
    }
}

void KivpStructDataChunkSliceExtensionBody::code(Fields& io) {
    io(reserved_, chunk_);
    if (io.is_reading()) {
        chunk_.read_data(io.reader(), io.reader().remaining_after(chunk_.get_info_length() + get_pad_count()));
    } else {
        io.put(chunk_.get_info());
        io.put(chunk_.get_data());
    }
}

void DataChunkMembers::set_file_fin_file_fin_file_size(std::uint64_t file_size, std::uint8_t algorithm,
                                                       ByteView digest) {
    KivpStructFileFinExtensionBody& fin = ensure_member(file_fin_);
    if (!digest.empty())
        fin.set_file_fin_digest(algorithm, digest);
    fin.set_file_fin_file_size(file_size);
}

}  // namespace _kiv::proto::msg::_struct::body

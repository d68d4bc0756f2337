#pragma once

#include <memory>
#include <utility>

#include "protocol/codec/bundle.h"
#include "protocol/codec/file/members.h"

namespace _kiv::proto::msg::_struct::body {

struct DataBufferDeleter {
    void operator()(std::uint8_t* block) const noexcept;
};

/// A block from `KivSystem::allocate`, which counts against the memory budget until it goes back.
using DataBuffer = std::unique_ptr<std::uint8_t[], DataBufferDeleter>;

/// A piece of a file's content behind a 15-byte head and an info block. The data's length is not on the wire: it
/// follows from that of the enclosing body or message.
///
/// The payload is never copied. `assign_` hands a buffer over, `store_` lends one, and a `take_` hands one back; the
/// views then last for as long as the caller keeps it.
class KivpStructDataChunk final : public ValueStructure<"DataChunk", KivpStructDataChunk> {
public:
    static constexpr std::size_t kHeadSize = 15;

    KIV_FIELD(std::uint32_t, get_value32, set_value32, value32_);
    std::uint8_t get_flags() const noexcept { return flags_; }
    std::uint64_t get_value64() const noexcept { return value64_; }
    ByteView get_info() const noexcept { return info_; }
    std::size_t get_info_length() const noexcept { return info_length_; }
    KIV_STRING(get_data, get_data_length, data_);

    /// Throws `KivpStructException` above 65535 bytes.
    void store_info(std::uint8_t flags, ByteView info);
    void assign_info(std::uint8_t flags, Bytes info);
    void store_data(std::uint64_t value64, ByteView data) noexcept;
    void assign_data(std::uint64_t value64, std::size_t length, DataBuffer data) noexcept;

    /// Of a received chunk: the info bytes, then the data.
    Bytes take_read_buffer() noexcept { return std::exchange(read_buffer_, {}); }
    Bytes take_info_buffer() noexcept { return std::exchange(info_buffer_, {}); }
    DataBuffer take_data_buffer() noexcept { return std::move(data_buffer_); }

    /// Head, info and data. `write` and `read` code the head alone, since bodies may stand between it and the rest.
    std::size_t get_size() const noexcept { return kHeadSize + info_length_ + data_.size(); }
    void write_data(IOFilter& filter) const;
    /// Returns the length of info and data. Memory is taken as the bytes arrive; when there is none, a filter with a
    /// callback waits for it until the application has finished. Then, or without one, throws `KivpStructException`.
    std::size_t read_data(IOFilter& filter, std::size_t data_length);
    std::size_t read_data(StructReader& reader, std::size_t data_length);

    void code(Fields& io);

private:
    void receive(StructReader& reader, std::size_t count, const char* end_text);

    std::uint8_t flags_ = 0;
    std::uint16_t info_length_ = 0;
    std::uint32_t value32_ = 0;
    std::uint64_t value64_ = 0;
    ByteView info_;
    ByteView data_;
    Bytes info_buffer_;
    DataBuffer data_buffer_;
    Bytes read_buffer_;
};

/// A data chunk inside a body.
class KivpStructDataChunkSliceExtensionBody final
    : public Body<"DataChunkSlice", body_type::kDataChunkSlice, Length::kPadded, Trace::kElided, Complaint::kPadding> {
public:
    KIV_SET(set_data_chunk_value32, chunk_, set_value32, std::uint32_t);
    KIV_GET(get_data_chunk_value32, chunk_, get_value32);
    KIV_GET(get_data_chunk_flags, chunk_, get_flags);
    KIV_GET(get_data_chunk_value64, chunk_, get_value64);
    KIV_GET(get_data_chunk_info, chunk_, get_info);
    KIV_GET(get_data_chunk_info_length, chunk_, get_info_length);
    KIV_GET(get_data_chunk_data, chunk_, get_data);
    KIV_GET(get_data_chunk_data_length, chunk_, get_data_length);
    void assign_data_chunk_info(std::uint8_t flags, Bytes info) { chunk_.assign_info(flags, std::move(info)); }
    void assign_data_chunk_data(std::uint64_t value64, std::size_t length, DataBuffer data) noexcept {
        chunk_.assign_data(value64, length, std::move(data));
    }
    Bytes take_data_chunk_read_buffer() noexcept { return chunk_.take_read_buffer(); }
    Bytes take_data_chunk_info_buffer() noexcept { return chunk_.take_info_buffer(); }
    DataBuffer take_data_chunk_data_buffer() noexcept { return chunk_.take_data_buffer(); }

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override { return hex_fields(reserved_); }

    std::uint8_t reserved_ = 0;
    KivpStructDataChunk chunk_;
};

class KivpStructDataChunkSourceInfoExtensionBody final
    : public Body<"DataChunkSourceInfo", body_type::kDataChunkSourceInfo, Length::kIgnored, Trace::kElided> {
public:
    KIV_FIELD(std::uint32_t, get_source_id, set_source_id, source_id_);

private:
    void code(Fields& io) override { io(source_id_); }
    std::string trace_fields(Direction) const override { return hex_fields(source_id_); }

    std::uint32_t source_id_ = 0;
};

/// The three bodies that may go with a chunk, in a bundle or in a message of its own.
class DataChunkMembers {
public:
    KIV_MEMBER(has_source_info, remove_source_info, source_info_);
    KIV_SET(set_source_info_source_id, source_info_, set_source_id, std::uint32_t);
    KIV_GET(get_source_info_source_id, source_info_, get_source_id);

    KIV_MEMBER(has_file_fin, remove_file_fin, file_fin_);
    /// Sets the digest too, unless it is empty.
    void set_file_fin_file_fin_file_size(std::uint64_t file_size, std::uint8_t algorithm = 0, ByteView digest = {});
    KIV_GET(get_file_fin_file_size, file_fin_, get_file_fin_file_size);
    KIV_GET(get_file_fin_file_fin_digest_algorithm, file_fin_, get_file_fin_digest_algorithm);
    KIV_GET(get_file_fin_file_fin_digest, file_fin_, get_file_fin_digest);
    KIV_GET(get_file_fin_file_fin_digest_length, file_fin_, get_file_fin_digest_length);

    KIV_MEMBER(has_file_operation, remove_file_operation, file_operation_);
    void ensure_file_operation() { ensure_member(file_operation_); }

protected:
    std::optional<KivpStructDataChunkSourceInfoExtensionBody> source_info_;
    Boxed<KivpStructFileFinExtensionBody> file_fin_;
    std::optional<KivpStructFileOperationExtensionBody> file_operation_;
};

/// Sent as `71 72? 67? 79?`; the optional members are accepted in any order, and a later one replaces an earlier one.
class KivpStructDataChunkSliceExtensionBundle final
    : public Bundle<KivpStructDataChunkSliceExtensionBundle, "DataChunkSlice", body_type::kDataChunkSlice>,
      public DataChunkMembers {
public:
    KIV_SET(set_slice_data_chunk_value32, slice_, set_data_chunk_value32, std::uint32_t);
    KIV_GET(get_slice_data_chunk_value32, slice_, get_data_chunk_value32);
    KIV_GET(get_slice_data_chunk_flags, slice_, get_data_chunk_flags);
    KIV_GET(get_slice_data_chunk_value64, slice_, get_data_chunk_value64);
    KIV_GET(get_slice_data_chunk_info, slice_, get_data_chunk_info);
    KIV_GET(get_slice_data_chunk_info_length, slice_, get_data_chunk_info_length);
    KIV_GET(get_slice_data_chunk_data, slice_, get_data_chunk_data);
    KIV_GET(get_slice_data_chunk_data_length, slice_, get_data_chunk_data_length);
    void assign_slice_data_chunk_info(std::uint8_t flags, Bytes info) {
        slice_.assign_data_chunk_info(flags, std::move(info));
    }
    void assign_slice_data_chunk_data(std::uint64_t value64, std::size_t length, DataBuffer data) noexcept {
        slice_.assign_data_chunk_data(value64, length, std::move(data));
    }
    Bytes take_slice_data_chunk_read_buffer() noexcept { return slice_.take_data_chunk_read_buffer(); }
    Bytes take_slice_data_chunk_info_buffer() noexcept { return slice_.take_data_chunk_info_buffer(); }
    DataBuffer take_slice_data_chunk_data_buffer() noexcept { return slice_.take_data_chunk_data_buffer(); }

private:
    friend Bundle;

    template <class Visit>
    void list_members(Visit& visit) {
        visit(slice_, source_info_, file_fin_, file_operation_);
    }
    void read_members(MemberReader& reader) override {
        reader.accept(slice_);
        reader.accept_all(source_info_, file_fin_, file_operation_);
    }

    KivpStructDataChunkSliceExtensionBody slice_;
};

}  // namespace _kiv::proto::msg::_struct::body

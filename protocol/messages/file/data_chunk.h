#pragma once

#include "protocol/codec/file/data_chunk.h"
#include "protocol/messages/file/forms.h"

namespace _kiv::proto::msg {

/// Pieces of the content of files. Info and data are never copied: their buffers are handed over, and a `release_`
/// hands one back.
class KivpDataChunkMessage : public KivpMessage {
protected:
    using KivpMessage::KivpMessage;
};

/// The three bodies that may go with a chunk, in either form of the message.
template <class Base>
class WithChunkBodies : public Base {
public:
    using Base::Base;

    KIV_GET(has_source_info, this->content_, has_source_info);
    KIV_DO_IF_PRESENT(remove_source_info, this->content_, remove_source_info);
    KIV_SET(set_source_info_source_id, this->content_, set_source_info_source_id, std::uint32_t);
    KIV_GET(get_source_info_source_id, this->content_, get_source_info_source_id);

    KIV_GET(has_file_fin, this->content_, has_file_fin);
    KIV_DO_IF_PRESENT(remove_file_fin, this->content_, remove_file_fin);
    /// Sets the digest too, unless it is empty. Throws `KivpMessageException` for one above 256 bytes.
    void set_file_fin(std::uint64_t file_size, std::uint8_t algorithm = 0, ByteView digest = {}) {
        translate_codec_error(Base::kSource, [&] {
            ensure_member(this->content_).set_file_fin_file_fin_file_size(file_size, algorithm, digest);
        });
    }
    KIV_GET(get_file_fin_file_size, this->content_, get_file_fin_file_size);
    KIV_GET(get_file_fin_digest_algorithm, this->content_, get_file_fin_file_fin_digest_algorithm);
    KIV_GET(get_file_fin_digest, this->content_, get_file_fin_file_fin_digest);
    KIV_GET(get_file_fin_digest_length, this->content_, get_file_fin_file_fin_digest_length);

    KIV_GET(has_file_operation, this->content_, has_file_operation);
    KIV_DO_IF_PRESENT(remove_file_operation, this->content_, remove_file_operation);
    KIV_DO(ensure_file_operation, this->content_, ensure_file_operation);
};

struct SingleDataChunkBodies : body::DataChunkMembers {
    friend class KivpSingleDataChunkMessage;
};

/// The chunk's head, the bodies, and only then info and data. The data is what the header's length leaves.
class KivpSingleDataChunkMessage final
    : public WithChunkBodies<SingleMessage<TypedMessage<KivpSingleDataChunkMessage, "SingleDataChunk",
                                                        MessageType::kSingleDataChunk, "", KivpDataChunkMessage>,
                                           SingleDataChunkBodies>> {
public:
    using WithChunkBodies::WithChunkBodies;

    static MessageRef<KivpSingleDataChunkMessage> create(std::uint32_t value32);

    KIV_SET(set_data_chunk_value32, chunk_, set_value32, std::uint32_t);
    KIV_GET(get_data_chunk_value32, chunk_, get_value32);

    void assign_data_chunk_info(std::uint8_t flags, Bytes info) {
        translate_codec_error(kSource, [&] { chunk_.assign_info(flags, std::move(info)); });
    }
    KIV_GET(get_data_chunk_flags, chunk_, get_flags);
    KIV_GET(get_data_chunk_info, chunk_, get_info);
    KIV_GET(get_data_chunk_info_length, chunk_, get_info_length);

    void set_data_chunk_data(std::uint64_t value64, std::size_t length, body::DataBuffer data) noexcept {
        chunk_.assign_data(value64, length, std::move(data));
    }
    KIV_GET(get_data_chunk_value64, chunk_, get_value64);
    KIV_GET(get_data_chunk_data, chunk_, get_data);
    KIV_GET(get_data_chunk_data_length, chunk_, get_data_length);

    KIV_TAKE(release_data_chunk_buffer, chunk_, take_read_buffer);
    KIV_TAKE(release_data_chunk_info, chunk_, take_info_buffer);
    KIV_TAKE(release_data_chunk_data, chunk_, take_data_buffer);

private:
    void lay_out(MessageLayout& layout) override;

    body::KivpStructDataChunk chunk_;
};

class KivpMultipleDataChunkMessage final
    : public WithChunkBodies<MultipleMessage<
          TypedMessage<KivpMultipleDataChunkMessage, "MultipleDataChunk", MessageType::kMultipleDataChunk,
                       "Unknown next message body on MultipleDataChunkMessage.", KivpDataChunkMessage>,
          body::KivpStructDataChunkSliceExtensionBundle>> {
public:
    using WithChunkBodies::WithChunkBodies;

    void append_data_chunk_slice() { append_current(); }

    KIV_SET(set_data_chunk_value32, content_, set_slice_data_chunk_value32, std::uint32_t);
    KIV_GET(get_data_chunk_value32, content_, get_slice_data_chunk_value32);

    void assign_data_chunk_info(std::uint8_t flags, Bytes info) {
        translate_codec_error(kSource,
                              [&] { content_.ensure_current().assign_slice_data_chunk_info(flags, std::move(info)); });
    }
    KIV_GET(get_data_chunk_flags, content_, get_slice_data_chunk_flags);
    KIV_GET(get_data_chunk_info, content_, get_slice_data_chunk_info);
    KIV_GET(get_data_chunk_info_length, content_, get_slice_data_chunk_info_length);

    void set_data_chunk_data(std::uint64_t value64, std::size_t length, body::DataBuffer data) {
        content_.ensure_current().assign_slice_data_chunk_data(value64, length, std::move(data));
    }
    KIV_GET(get_data_chunk_value64, content_, get_slice_data_chunk_value64);
    KIV_GET(get_data_chunk_data, content_, get_slice_data_chunk_data);
    KIV_GET(get_data_chunk_data_length, content_, get_slice_data_chunk_data_length);

    KIV_TAKE(release_data_chunk_buffer, content_, take_slice_data_chunk_read_buffer);
    KIV_TAKE(release_data_chunk_info, content_, take_slice_data_chunk_info_buffer);
    KIV_TAKE(release_data_chunk_data, content_, take_slice_data_chunk_data_buffer);
};

}  // namespace _kiv::proto::msg

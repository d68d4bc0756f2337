#include "protocol/messages/file/data_chunk.h"

namespace _kiv::proto::msg {

MessageRef<KivpSingleDataChunkMessage> KivpSingleDataChunkMessage::create(std::uint32_t value32) {
    MessageRef<KivpSingleDataChunkMessage> message = TypedMessage::create(MessageLevel::kOperation);
    message->set_data_chunk_value32(value32);
    return message;
}

void KivpSingleDataChunkMessage::lay_out(MessageLayout& layout) {
    layout.set_end_text("Unexpected end of stream at receiving DataChunk (p1).");
    layout.preamble();
    // This sizes the whole chunk, but writes and reads only its head.
    layout.structure(chunk_);
    layout.chain(content_.source_info_, content_.file_fin_, content_.file_operation_);
    if (layout.is_writing())
        chunk_.write_data(layout.filter());
    else if (layout.is_reading())
        chunk_.read_data(layout.filter(), layout.remaining(chunk_.get_info_length()));
}

}  // namespace _kiv::proto::msg

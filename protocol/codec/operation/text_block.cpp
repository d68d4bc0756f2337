#include "protocol/codec/operation/text_block.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructTextBlock::code(Fields& io) {
    io.expect(8);
    io(flags_, Reserved{1}, value1_, value2_, value3_);
    io.counted(text_);
    if (io.is_writing())
        zelt_ilog_debug(kSource, "[%04zx]", text_.size());
}

void KivpStructTextBlockExtensionBody::set_text_block_text(ByteView text) {
    require_room(text.size(), block_.get_text_size());
    block_.set_text(text);
}

}  // namespace _kiv::proto::msg::_struct::body

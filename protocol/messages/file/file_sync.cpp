#include "protocol/messages/file/file_sync.h"

namespace _kiv::proto::msg {

void KivpSingleFileSyncRequestMessage::set_path(std::uint8_t type, ByteView path) {
    try {
        ensure_member(content_).set_path(type, path);
    } catch (const _struct::KivpStructException& cause) {
        zelt::_rt::throw_internal_error<KivpMessageException>(kSource, cause);
    }
}

void KivpSingleFileSyncRequestMessage::clear_file_sync_request() noexcept {
    content_.reset();
    flags_ = 0;
    file_index_ = 0;
    reset_coding();
}

void KivpSingleFileSyncRequestMessage::lay_out(MessageLayout& layout) {
    lay_out_preamble(layout);
    layout.chain(content_);
}

std::string KivpSingleFileSyncRequestMessage::trace_fields() const {
    return _struct::hex_fields(first_body_type_, flags_, file_index_) + address_fields(content_);
}

void KivpSingleFileSyncResponseMessage::lay_out(MessageLayout& layout) {
    lay_out_preamble(layout);
    layout.chain(content_.response_, content_.error_);
}

}  // namespace _kiv::proto::msg

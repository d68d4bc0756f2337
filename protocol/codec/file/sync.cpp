#include "protocol/codec/file/sync.h"

namespace _kiv::proto::msg::_struct::body {

using zelt::_rt::throw_internal_error;

void KivpStructFileSyncRequestExtensionBody::set_sync_mode(std::uint8_t mode) noexcept {
    sync_mode_ = mode;
    set_bits(flags_, kHasSyncMode, mode != 0);
}

void KivpStructFileSyncRequestExtensionBody::set_path(std::uint8_t type, ByteView path) {
    store(path_, path);
    path_type_ = type;
}

void KivpStructFileSyncRequestExtensionBody::code(Fields& io) {
    io(path_type_, flags_);
    io.counted(path_);
    if (has_flags(kHasSyncMode))
        io(sync_mode_);
}

void KivpStructFileSyncRequestExtensionBundle::clear() {
    remove_abort();
    clear_flag();
    set_next_type(body_type::kEnd);
}

void KivpStructFileSyncRequestExtensionBundle::read_members(MemberReader& reader) {
    reader.accept(file_indicator_);
    if (!reader.accept(sync_request_))
        throw_internal_error<KivpStructException>(kSource);
    reader.accept(abort_);
}

void KivpStructFileSyncResponseExtensionBundle::clear() {
    remove_error();
    clear_flag();
    set_next_type(body_type::kEnd);
}

void KivpStructFileSyncResponseExtensionBundle::read_members(MemberReader& reader) {
    reader.accept(file_indicator_);
    if (!reader.accept(response_))
        throw KivpStructException(kSource);
    reader.accept_all(error_);
}

}  // namespace _kiv::proto::msg::_struct::body

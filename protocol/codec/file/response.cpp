#include "protocol/codec/file/response.h"

#include <cinttypes>

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructFileResponse::code(Fields& io) {
    io.expect(kSize);
    io(flags_, Reserved{6}, value64_);
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%02x][%016" PRIx64 "]", flags_, value64_);
}

void KivpStructFileResponseExtensionBundle::read_members(MemberReader& reader) {
    reader.accept(file_indicator_);
    if (!reader.accept(response_))
        throw KivpStructException(kSource);
    reader.accept_all(error_, resume_spec_, source_indicator_, file_stat_);
}

}  // namespace _kiv::proto::msg::_struct::body

#include "protocol/codec/file/request_bundle.h"

namespace _kiv::proto::msg::_struct::body {

const KivpStructExtensionBody* KivpStructFileRequestExtensionBundle::request_body() const noexcept {
    const KivpStructExtensionBody* first = nullptr;
    const auto take_first = [&](auto&... bodies) { return ((bodies && (first = &*bodies)) || ...); };
    take_first(file_request_, remove_request_, make_directory_, rename_request_, link_request_, change_attributes_);
    return first;
}

std::size_t KivpStructFileRequestExtensionBundle::prepare() {
    if (!request_body() || (!file_request_ && (resume_request_ || file_stat_)))
        throw KivpStructException(kSource);
    return Bundle::prepare();
}

void KivpStructFileRequestExtensionBundle::write(StructWriter& writer) const {
    if (!request_body())
        throw KivpStructException(kSource);
    Bundle::write(writer);
}

void KivpStructFileRequestExtensionBundle::read_members(MemberReader& reader) {
    reader.accept(file_indicator_);
    reader.accept(source_indicator_);
    if (!reader.accept(file_request_, remove_request_, make_directory_, rename_request_, link_request_,
                       change_attributes_))
        throw KivpStructException(kSource);
    reader.accept(resume_request_);
    reader.accept(file_stat_);
    reader.accept_all(directories_);
    reader.accept_all(extra_options_);
    reader.accept(abort_);
}

}  // namespace _kiv::proto::msg::_struct::body

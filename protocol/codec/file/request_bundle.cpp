#include "protocol/codec/file/request_bundle.h"

namespace _kiv::proto::msg::_struct::body {

KivpStructExtensionBody* KivpStructFileRequestExtensionBundle::request_body() noexcept {
    KivpStructExtensionBody* first = nullptr;
    const auto take_first = [&](auto&... bodies) { return ((bodies && (first = &*bodies)) || ...); };
    take_first(file_request_, remove_request_, make_directory_, rename_request_, link_request_, change_attributes_);
    return first;
}

std::size_t KivpStructFileRequestExtensionBundle::prepare() {
    if (!request_body() || (!file_request_ && (resume_request_ || file_stat_)))
        throw KivpStructException(kSource);
    return Bundle::prepare();
}

void KivpStructFileRequestExtensionBundle::write(IOFilter& filter) const {
    if (!for_output(*this).request_body())
        throw KivpStructException(kSource);
    Bundle::write(filter);
}

void KivpStructFileRequestExtensionBundle::list_members(MemberVisitor& visit) {
    visit(file_indicator_, source_indicator_);
    if (KivpStructExtensionBody* request = request_body())
        visit(*request);
    visit(resume_request_, file_stat_, directories_, extra_options_, abort_);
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

#include "protocol/messages/file/file_request.h"

namespace _kiv::proto::msg {

void KivpSingleFileRequestMessage::lay_out(MessageLayout& layout) {
    SingleFileRequestBodies& held = content_;
    lay_out_preamble(layout);
    layout.chain(held.source_indicator_, held.mode_, held.file_request_, held.remove_request_, held.make_directory_,
                 held.rename_request_, held.link_request_, held.change_attributes_, abort_, held.resume_request_,
                 held.file_stat_, held.directories_, held.extra_options_);
}

std::string KivpSingleFileRequestMessage::trace_fields() const {
    const SingleFileRequestBodies& held = content_;
    return _struct::hex_fields(first_body_type_, flags_, file_index_) +
           address_fields(held.source_indicator_, held.mode_, held.file_request_, held.remove_request_,
                          held.make_directory_, held.rename_request_, held.link_request_, held.change_attributes_,
                          abort_, held.resume_request_, held.file_stat_);
}

void KivpMultipleFileRequestMessage::append_file_request() {
    if (append_current())
        count_last_file_size();
}

void KivpMultipleFileRequestMessage::append_file_request(Entry&& request) {
    append(std::move(request));
    count_last_file_size();
}

void KivpMultipleFileRequestMessage::count_last_file_size() {
    if (total_file_size_)
        *total_file_size_ += content_.back().get_file_request_file_size();
}

std::uint64_t KivpMultipleFileRequestMessage::get_total_file_size() const {
    if (!total_file_size_) {
        total_file_size_ = 0;
        for (const Entry& request : content_)
            *total_file_size_ += request.get_file_request_file_size();
    }
    return *total_file_size_;
}

}  // namespace _kiv::proto::msg

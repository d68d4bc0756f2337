#include "api/adapters/remove_events.h"

namespace kiv::_mod {

void evt::KivRemoveFileEventAPI::set(const responder::KivdrrFileEvent& event, Reason reason) {
    file_id_ = event.get_file_id();
    path_ = event.get_path();
    deleted_ = event.is_deleted();
    parent_deleted_ = event.is_parent_deleted();
    reason_ = reason;
}

void KivdrRemoveOutputListenerAPI::on_target(std::uint32_t target_index, const std::string& host, std::uint16_t port,
                                             const std::string& path) {
    if (target_)
        target_->on_target(target_index, host, port, path);
}

bool KivdrRemoveOutputListenerAPI::write_completed(const responder::ResultRecord& record) {
    write(record, &Listener::on_enter_completed, &Listener::on_leave_completed, &Listener::on_file_completed);
    return true;
}

bool KivdrRemoveOutputListenerAPI::write_failed(const responder::ResultRecord& record) {
    write(record, &Listener::on_enter_failed, &Listener::on_leave_failed, &Listener::on_file_failed);
    return true;
}

bool KivdrRemoveOutputListenerAPI::write_error(const responder::ResultRecord& record) {
    write(record, &Listener::on_enter_error, &Listener::on_leave_error, &Listener::on_file_error);
    return true;
}

void KivdrRemoveOutputListenerAPI::write(const responder::ResultRecord& record, Operation for_entering,
                                         Operation for_leaving, Operation for_file) const {
    if (!target_)
        return;
    const Operation operation = record.entering_directory  ? for_entering
                                : record.leaving_directory ? for_leaving
                                                           : for_file;
    (target_->*operation)({.target_index = record.target_index,
                           .file_id = record.file_id,
                           .status = record.status,
                           .reason = record.reason,
                           .path = record.path,
                           .entering_directory = record.entering_directory,
                           .leaving_directory = record.leaving_directory});
}

}  // namespace kiv::_mod

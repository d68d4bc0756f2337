#include "operation/remove/initiator/event_listener.h"

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::initiator {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriEventListenerImpl";

}  // namespace

void KivdriEventListenerImpl::on_begin(const KivdriEvent&) {
    zelt_log_debug(kSource, "on_begin ...");
}

void KivdriEventListenerImpl::on_completed(const KivdriEvent&) {
    zelt_log_debug(kSource, "on_completed ...");
}

void KivdriEventListenerImpl::on_failed(const KivdriEvent& event) {
    zelt_log_debug(kSource, "on_failed %04X ...", event.get_reason());
}

void KivdriEventListenerImpl::file_on_waiting(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_waiting %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_confirming(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_confirming %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_accepted(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_accepted %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_deleting(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_deleting %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_deleted(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_deleted %u, deleted=%d, parentDeleted=%d, %s ...", event.get_file_id(),
                   event.is_deleted(), event.is_parent_deleted(), interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_notifying(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_notifying %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_completed(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_completed %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdriEventListenerImpl::file_on_rejected(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_rejected %u, %s, reason=%04X ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str(), event.get_reason());
}

void KivdriEventListenerImpl::file_on_error(const KivdriFileEvent& event) {
    zelt_log_debug(kSource, "file_on_error %u, %s, reason=%04X ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str(), event.get_reason());
}

}  // namespace _kiv::driver::remove::initiator

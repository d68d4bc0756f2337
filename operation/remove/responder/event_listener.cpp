#include "operation/remove/responder/event_listener.h"

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::responder {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::responder::KivdrrEventListenerImpl";

}  // namespace

void KivdrrEventListenerImpl::on_begin(const KivdrrEvent&) {
    zelt_log_debug(kSource, "on_begin ...");
}

void KivdrrEventListenerImpl::on_completed(const KivdrrEvent&) {
    zelt_log_debug(kSource, "on_completed ...");
}

void KivdrrEventListenerImpl::on_failed(const KivdrrEvent& event) {
    zelt_log_debug(kSource, "on_failed %u ...", event.get_reason());
}

void KivdrrEventListenerImpl::file_on_waiting(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_waiting %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdrrEventListenerImpl::file_on_confirming(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_confirming %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdrrEventListenerImpl::file_on_accepted(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_accepted %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdrrEventListenerImpl::file_on_notifying(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_notifying %u, %s ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str());
}

void KivdrrEventListenerImpl::file_on_completed(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_completed %u, %s, deleted=%d.", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str(), event.is_deleted());
}

void KivdrrEventListenerImpl::file_on_rejected(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_rejected %u, %s, reason=%04X ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str(), event.get_reason());
}

void KivdrrEventListenerImpl::file_on_error(const KivdrrFileEvent& event) {
    zelt_log_debug(kSource, "file_on_error %u, %s, reason=%04X ...", event.get_file_id(),
                   interaction::printable(event.get_path()).c_str(), event.get_reason());
}

}  // namespace _kiv::driver::remove::responder

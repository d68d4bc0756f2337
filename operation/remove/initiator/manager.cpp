/*
 * Takes an entry of a remove from waiting to its end, on behalf of the threads that work on it.
 * The steps on the way set the state and tell the listener, and a deletion is also recorded. An
 * entry ends either as completed, which leaves the map alone, or through end(), which rejections
 * and errors share and which takes it out. setup() has to come before register_target(), since the
 * target lines go to an output that setup() hands over.
 */
#include "operation/remove/initiator/manager.h"

#include "operation/remove/initiator/target.h"
#include "protocol/base/version_features.h"

namespace _kiv::driver::remove::initiator {
namespace {

using proto::version::Feature;
using proto::version::KivpProtocolVersionUtility;

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriManager";

}  // namespace

KivdriManager::KivdriManager() : KivdrManager({kSource, "initiator"}) {}

void KivdriManager::setup(RemoveSession& session, const DriverSettings& settings,
                          const KivdStringConverter& converter) {
    // Goes first, because the lines below read the properties, the options and the peer's version
    // through getters of the base.
    KivdrManager::setup(session, settings, converter);
    can_reject_files_ = KivpProtocolVersionUtility::is_available(Feature::kDocumentRootAccess, get_peer_proto_ver());

    const KivdrProperties& properties = get_properties();
    output_.setup({.target_count = properties.get_target_count(),
                   .result_output = properties.get_outlog_handler(),
                   .parameter_output = properties.get_param_output_handler(),
                   .per_file_output = properties.get_result_output_handler(),
                   .foreign_address = get_foreign_address(),
                   .user = get_user_text()});
    output_.write_options(get_options());
}

void KivdriManager::set_link(InitiatorLink& link) {
    // Not owned, and null until this call, so get_link() may be used only afterwards.
    link_ = &link;
    KivdrManager::set_link(link);
}

void KivdriManager::set_event_listener(KivdriEventListener* listener) noexcept {
    // Null brings back the built-in listener, so that notifications can dereference the pointer
    // unchecked. The swap waits for nobody: a thread that has just loaded the former listener may
    // still call it.
    event_listener_ = listener ? listener : &logging_listener_;
}

void KivdriManager::register_target(const KivdriTarget& target) {
    output_.write_target(target.get_target_index(), target.get_path());
}

void KivdriManager::notify_file_waiting(KivdriFile& file) {
    file.set_file_state(FileState::kWaiting);
    get_event_listener().file_on_waiting(event_of(file));
}

void KivdriManager::notify_file_confirming(KivdriFile& file) {
    file.set_file_state(FileState::kConfirming);
    get_event_listener().file_on_confirming(event_of(file));
}

void KivdriManager::notify_file_accepted(KivdriFile& file) {
    file.set_file_state(FileState::kAccepted);
    get_event_listener().file_on_accepted(event_of(file));
}

void KivdriManager::notify_file_deleting(KivdriFile& file) {
    file.set_file_state(FileState::kDeleting);
    get_event_listener().file_on_deleting(event_of(file));
}

void KivdriManager::notify_file_deleted(KivdriFile& file) {
    file.set_file_state(FileState::kDeleted);
    output_.write_deleted(file);
    get_event_listener().file_on_deleted(event_of(file));
}

void KivdriManager::notify_file_notifying(KivdriFile& file) {
    file.set_file_state(FileState::kNotifying);
    get_event_listener().file_on_notifying(event_of(file));
}

void KivdriManager::notify_file_completed(KivdriFile& file) {
    output_.write_completed(file);
    file.set_file_state(FileState::kCompleted);
    count(file);
    get_event_listener().file_on_completed(event_of(file));
}

void KivdriManager::notify_file_rejected(KivdriFile& file, Reason reason) {
    output_.write_rejected(file, reason);
    end(file, FileState::kRejected, reason);
    get_event_listener().file_on_rejected(event_of(file));
}

void KivdriManager::notify_file_error(KivdriFile& file, Reason reason) {
    output_.write_error(file, reason);
    end(file, FileState::kError, reason);
    get_event_listener().file_on_error(event_of(file));
}

// A failed entry in top/a/b marks b, a and top as holding a leftover. With kFileNotFound none of
// them is marked, yet the entry is still counted and taken out.
void KivdriManager::end(KivdriFile& file, FileState state, Reason reason) {
    file.set_file_state(state, reason);
    // An entry that was not found leaves nothing behind.
    if (state != FileState::kCompleted && reason != reason::kFileNotFound)
        mark_leftover(file.get_place().parent.get());
    count(file);
    // Comes last, so that a finder woken by the free place runs after the marks and the count.
    files_.remove(file.get_file_id());
}

}  // namespace _kiv::driver::remove::initiator

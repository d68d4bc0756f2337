#include "operation/remove/driver/manager.h"

#include <algorithm>

#include "operation/driver/require.h"
#include "operation/remove/driver/remove_session.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove {

void KivdrManager::setup(RemoveSession& session, const DriverSettings& settings, const KivdStringConverter& converter) {
    set_string_converter(converter);
    properties_.setup(session, settings);
    KivdManager::setup(session, properties_);
}

void KivdrManager::set_link(SessionLink& link) {
    link_ = &link;
    link.set_max_messages_once(properties_.get_max_num_files());
    link.set_max_size_once(get_init_header_block_size(), get_max_header_block_size());
}

SessionLink& KivdrManager::require_link() const {
    return require(side_.source, link_);
}

EntryCounts KivdrManager::get_counts() const {
    // The directories first: a directory is counted as completed before it is counted as one, so that no snapshot
    // has more completed directories than completed entries.
    const std::uint64_t directories = counts_.completed_directories.load(std::memory_order_acquire);
    return {.completed = counts_.completed.load(std::memory_order_relaxed),
            .completed_directories = directories,
            .rejected = counts_.rejected.load(std::memory_order_relaxed),
            .errors = counts_.errors.load(std::memory_order_relaxed)};
}

void KivdrManager::count(const KivdrFile& file) {
    const FileState state = file.get_file_state();
    if (state == FileState::kCompleted) {
        counts_.completed.fetch_add(1, std::memory_order_relaxed);
        if (file.get_traits().directory)
            counts_.completed_directories.fetch_add(1, std::memory_order_release);
    } else {
        (state == FileState::kRejected ? counts_.rejected : counts_.errors).fetch_add(1, std::memory_order_relaxed);
    }
}

void KivdrManager::notify_fin_received() {
    zelt_log_debug(side_.source, "notify_fin_received ...");
    KivdManager::notify_fin_received();
    conclude_if_finished();
}

void KivdrManager::notify_fin_sent() {
    zelt_log_debug(side_.source, "notify_fin_sent ...");
    KivdManager::notify_fin_sent();
    conclude_if_finished();
}

void KivdrManager::conclude_if_finished() {
    if (!is_fin_received() || !is_fin_sent())
        return;
    if (reason::is_error(get_result_reason()))
        notify_failed(reason::kNone);
    else
        notify_completed();
}

void KivdrManager::notify_begin() {
    get_event_listener().on_begin(KivdrEvent());
}

void KivdrManager::notify_completed() {
    zelt_log_debug(side_.source, "notify_completed ...");
    if (test_and_set_notified())
        get_event_listener().on_completed(KivdrEvent());
}

void KivdrManager::notify_failed(Reason reason) {
    // Kept also when the listeners have heard of the end already: the peer's reason has been shown, and a run that
    // looked complete the moment before has failed all the same.
    if (reason != reason::kNone)
        set_fail_reason_once(reason);
    if (!test_and_set_notified())
        return;
    // A failure without a reason of its own is told with what the operation came to: no listener may hear of a
    // failure with the code of success.
    get_event_listener().on_failed(KivdrEvent(reason != reason::kNone ? reason : get_result_reason()));
    if (reason != reason::kNone) {
        on_peer_failed(reason);
        require_link().finish();
    }
}

bool KivdrManager::on_module_finished(std::uint8_t module_number, PerformCode code, KivdModuleState& state) {
    if (!get_timeout_monitor_support()) {
        state.set_run_state(RunState::kStopped);
        return false;
    }

    zelt_log_debug(side_.source, "on_module_finished %s mod_num=%u", side_.name, module_number);
    if (code == PerformCode::kFinished)
        require_link().offer_req(module_number);
    state.set_run_state(RunState::kStopped);
    if (check_all_stopped())
        zelt_log_debug(side_.source, "on_module_finished no_further_requests.");
    return true;
}

bool KivdrManager::check_all_stopped() {
    if (!std::ranges::all_of(modules_, &KivdModuleState::is_run_state_stopped))
        return false;
    on_all_stopped();
    require_link().finish();
    return true;
}

void KivdrManager::do_abort(Reason reason) {
    require_link().offer_signal(reason);
}

void KivdrManager::do_fail() {
    require_link().no_more_msgs();
}

}  // namespace _kiv::driver::remove

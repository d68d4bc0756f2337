#include "operation/driver/manager.h"

#include "operation/driver/require.h"
#include "operation/driver/session/session_driver.h"
#include "protocol/base/exception.h"
#include "protocol/base/version_features.h"
#include "runtime/core/printable.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver {
namespace {

using _kiv::driver::remove::interaction::printable;
using proto::version::Feature;
using proto::version::KivpProtocolVersionUtility;

constexpr char kSource[] = "_kiv::driver::KivdManager";

}  // namespace

void KivdManager::load() {
    change_load_state(LoadState::kUnloaded, LoadState::kLoading, "loading ...");
}

void KivdManager::loaded() {
    change_load_state(LoadState::kLoading, LoadState::kLoaded, "loaded.");
    wake_runners();
}

void KivdManager::unload() {
    change_load_state(LoadState::kLoaded, LoadState::kUnloading, "unloading ...");
}

void KivdManager::unloaded() {
    change_load_state(LoadState::kUnloading, LoadState::kUnloaded, "unloaded.");
}

void KivdManager::change_load_state(LoadState from, LoadState to, const char* text) {
    const std::lock_guard lock(mutex_);
    if (load_state_ != from)
        throw KivdException(kSource);
    zelt_log_debug(kSource, "%s", text);
    load_state_ = to;
    load_state_changed_.notify_all();
}

bool KivdManager::wait_until_loaded(std::chrono::nanoseconds timeout) {
    if (is_loading()) {
        std::unique_lock lock(mutex_);
        load_state_changed_.wait_for(lock, timeout, [this] { return !is_loading(); });
    }
    return is_loaded();
}

void KivdManager::setup(_session::KivdSessionDriver& session_driver, const KivdProperties& properties) {
    session_driver_ = &session_driver;
    properties_ = &properties;
    peer_version_ = session_driver.get_peer_proto_ver();
    timeout_monitor_support_ = KivpProtocolVersionUtility::is_available(Feature::kSendTimeoutMonitoring, peer_version_);

    transport::ConnectionTexts connection = session_driver.get_connection_text();
    transport_text_ = std::move(connection.kind);
    local_address_ = std::move(connection.local_address);
    foreign_address_ = std::move(connection.peer_address);
    user_text_ = session_driver.get_user_text();
    zelt_log_debug(kSource, "setup %s Local %s Foreign %s User %s", transport_text_.c_str(), local_address_.c_str(),
                   foreign_address_.c_str(), printable(user_text_).c_str());

    determine_dirs();
    if (session_driver.is_access_rights_enabled() && session_driver.has_acting_user())
        token_.emplace(session_driver.get_acting_uid(), session_driver.get_acting_gid());
}

void KivdManager::determine_dirs() {
    const _session::KivdSessionDriver& session = require_session_driver();
    curdir_ = session.get_curdir();
    if (!session.is_server()) {
        zelt_log_debug(kSource, "determine_curdir_client done %s", curdir_.c_str());
        return;
    }
    user_ = session.get_username();
    home_dir_ = session.get_home_dir();
    zelt_log_debug(kSource, "determine_dirs_server user=%s, home=%s, cur_dir=%s.", printable(user_).c_str(),
                   home_dir_.c_str(), curdir_.c_str());
}

_session::KivdSessionDriver& KivdManager::require_session_driver() const {
    return require(kSource, session_driver_);
}

const KivdStringConverter& KivdManager::get_string_converter() const {
    return require(kSource, converter_);
}

const KivdProperties& KivdManager::get_driver_properties() const {
    return require(kSource, properties_);
}

const KivdAccessRightsToken& KivdManager::require_access_rights_token() const {
    return require(kSource, token_);
}

bool KivdManager::abort(Reason reason) {
    if (reason == reason::kNone)
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    const std::lock_guard lock(mutex_);
    if (abort_reason_ != reason::kNone)
        return false;
    abort_begun_ = true;

    // The result is there before the signal can end the session, and the runners stop whatever becomes of the signal.
    if (!fin_sent_ || !fin_received_)
        cut_short_by_ = reason;
    const zelt::ScopeExit publish([&] {
        abort_reason_ = reason;
        wake_runners();
    });
    try {
        do_abort(reason);
    } catch (const proto::KivpException& failure) {
        throw KivdException(kSource, failure);
    }
    return true;
}

void KivdManager::fail(Reason reason) {
    if (reason == reason::kNone)
        return;
    set_local_reason_once(reason);
    do_fail();
}

void KivdManager::fail_and_notify(Reason reason) {
    if (reason == reason::kNone)
        return;
    fail(reason);
    notify_failed(reason::kNone);
}

void KivdManager::set_result_reason_once(Reason reason) {
    keep_first(result_reason_, reason);
}

void KivdManager::set_local_reason_once(Reason reason) {
    keep_first(local_reason_, reason);
}

void KivdManager::set_fail_reason_once(Reason reason) {
    keep_first(fail_reason_, reason);
}

void KivdManager::keep_first(std::atomic<Reason>& kept, Reason reason) {
    const std::lock_guard lock(mutex_);
    if (kept != reason::kNone)
        return;
    kept = reason;
    if (result_reason_ == reason::kNone)
        result_reason_ = reason;
    wake_runners();
}

Reason KivdManager::get_result_reason() const noexcept {
    const Reason result = result_reason_;
    return result != reason::kNone ? result : cut_short_by_.load();
}

void KivdManager::add_runner(zelt::Wakeup& wakeup) {
    const std::lock_guard lock(runners_mutex_);
    runners_.push_back(&wakeup);
}

void KivdManager::remove_runner(zelt::Wakeup& wakeup) {
    const std::lock_guard lock(runners_mutex_);
    std::erase(runners_, &wakeup);
}

void KivdManager::wake_runners() {
    const std::lock_guard lock(runners_mutex_);
    for (zelt::Wakeup* runner : runners_)
        runner->notify();
}

const KivdDocumentRoots& KivdManager::get_document_roots() const {
    return require_session_driver().get_document_roots();
}

AccessStatus KivdManager::check_access(const _rt::KivFile& file, AccessType access, PathForm form) const {
    return require_session_driver().check_access(file, access, form);
}

AccessStatus KivdManager::check_write_access(const _rt::KivFile& file, PathForm form) const {
    return check_access(file, AccessType::kWrite, form);
}

AccessStatus KivdManager::check_same_root(const _rt::KivFile& first, const _rt::KivFile& second, PathForm form) const {
    return require_session_driver().check_same_root(first, second, form);
}

}  // namespace _kiv::driver

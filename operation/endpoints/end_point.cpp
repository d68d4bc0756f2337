#include "operation/endpoints/end_point.h"

#include <unistd.h>

#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "product/services/system.h"
#include "protocol/session/operation/operation_handler.h"
#include "protocol/session/properties/application_attributes.h"
#include "protocol/session/session.h"
#include "runtime/core/std/local_time.h"
#include "runtime/core/std/log.h"

namespace _kiv::node {
namespace {

using proto::KivpSession;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;
using Utility = KivnEndPointUtility;

constexpr char kSource[] = "_kiv::node::KivnEndPoint";

/// As the user named it, and with what it says of itself.
std::string describe_server(const proto::KivpSessionProperties& properties) {
    const proto::KivpApplicationAttributes& attributes = properties.get_peer_app_attributes();
    const std::string& host = properties.get_remote_host();
    return attributes.has_text_attr() ? host + " [" + attributes.get_text_attr() + ']' : host;
}

void call_registry(void (&operation)(proto::RegisteredEndPoint&), KivnEndPoint& end_point) {
    try {
        operation(end_point);
    } catch (const proto::KivpException& failure) {
        throw KivnException(kSource, failure);
    }
}

}  // namespace

void KivnEndPoint::write_to_filter(ipc::KivInterProcessIOFilter&) const {
    throw_internal_error<ZeltStdException>(kSource);
}

void KivnEndPoint::read_from_filter(ipc::KivInterProcessIOFilter&) {
    throw_internal_error<ZeltStdException>(kSource);
}

void KivnEndPoint::set_congestion_control(std::string_view name) {
    get_session().set_xarn_cong_mode(name);
}

void KivnEndPoint::apply_access_rights() {
    get_session().apply_user_rights();
    access_applied_ = true;
}

void KivnEndPoint::revert_access_rights() {
    get_session().revert_privileges();
    if (is_app_stat_due())
        return;
    if (!app_stat_)
        app_stat_ = collect_app_stat();
    write_app_stat();
}

void KivnEndPoint::close_io_handle() {
    get_session().close_io_handles();
}

void KivnEndPoint::hand_over_transport() {
    get_session().fork_session();
}

int KivnEndPoint::wait_for_session_process() {
    return get_session().wait_for_child();
}

void KivnEndPoint::detach_transports() {
    get_session().close_transports();
}

bool KivnEndPoint::are_transports_detached() const {
    return get_session().are_transports_closed();
}

void KivnEndPoint::fail_session(Reason reason) {
    if (reason == reason::kNone)
        reason = reason::kEndPointFailed;
    set_local_reason(reason);

    KivpSession& session = get_session();
    if (is_session_shared()) {
        get_operation().try_set_abort_signal(reason);
        session.wait_for_op_completion(get_operation());
        session.unreg_op(get_operation());
    } else {
        session.no_further_op();
        session.abort(reason);
        session.shutdown(!is_serving(), {.in_error = true});
        session.join();
    }
}

void KivnEndPoint::report_session_statistics() {
    app_stat_ = collect_app_stat();
    if (is_app_stat_due())
        write_app_stat();

    const KivpSession& session = get_session();
    run_callback_script(collect_callback_parameters(*app_stat_),
                        {session.get_username(), session.get_home_dir(), session.get_curdir()});
}

KivnApplicationStatistics KivnEndPoint::collect_app_stat() const {
    const KivpSession& session = get_session();
    const transport::ConnectionTexts connection = session.get_connection_text();
    const Account account = report_app_stat();
    return {.start_time = zelt_localtime(get_start_time()).value_or(std::tm{}),
            .end_time = zelt_localtime_now().value_or(std::tm{}),
            .elapsed = get_elapsed(),
            .exit_reason = get_result_reason(),
            .remote_host = is_serving() ? connection.peer_address : describe_server(session.get_properties()),
            .user = Utility::describe_user(session),
            .application = std::string(account.application),
            .protocol_version = session.get_protocol_version(),
            .total_bytes = account.total_bytes,
            .payload_bytes = account.payload_bytes,
            .files = account.files,
            .directories = account.directories,
            .encoding = Utility::describe_transport_encoding(session),
            .security = Utility::describe_cipher(session) + ' ' + Utility::describe_digest(session, {}),
            .compression = Utility::describe_compression(session),
            .proto = Utility::describe_channels(session),
            .local = connection.local_address,
            .foreign = connection.peer_address,
            .process_id = getpid()};
}

KivnCallbackParameters KivnEndPoint::collect_callback_parameters(const KivnApplicationStatistics& record) const {
    const proto::CallbackFiles& files = get_session().get_properties().get_callback_files();
    if (!files.enabled)
        return {};
    return {.script_path = files.script,
            .exit_reason = record.exit_reason,
            .start_time = record.start_time,
            .end_time = record.end_time,
            .foreign = record.foreign,
            .user = record.user,
            .application = record.application,
            .param_file_path = get_operation().get_callback_param_path(),
            .result_file_path = get_operation().get_callback_result_path()};
}

bool KivnEndPoint::is_app_stat_due() const {
    return !access_applied_ || _rt::KivSystem::is_per_user_statistics();
}

void KivnEndPoint::write_app_stat() {
    const auto* parameters =
        dynamic_cast<const util::KivuStatisticsRecorderDefaultParameters*>(get_statistics_parameters());
    if (!std::exchange(app_stat_recorded_, true) && parameters && parameters->is_app_stat_log_enabled())
        record_app_stat(*parameters, *app_stat_);
}

KivpSession& KivnEndPoint::get_own_session() const {
    if (is_session_shared())
        throw ZeltIllegalStateException(kSource);
    return get_session();
}

void KivnEndPoint::reg_ep() {
    call_registry(KivpSession::reg_ep, *this);
}

void KivnEndPoint::unreg_ep() {
    call_registry(KivpSession::unreg_ep, *this);
}

const proto::KivpSessionIdentifier* KivnEndPoint::get_session_identifier() const {
    return get_own_session().get_session_identifier();
}

void KivnEndPoint::add_secondary_channel(const proto::BindRequest& request) {
    get_own_session().bind_secondary(request);
}

void KivnEndPoint::start_secondary_channels() {
    get_session().start_secondary_channels();
}

void KivnEndPoint::unbind_transports() {
    get_session().unbind_secondary_transports();
}

bool KivnEndPoint::servreg_trylock_shared() {
    const std::lock_guard lock(registry_mutex_);
    if (registry_exclusive_)
        return false;
    ++registry_shared_count_;
    zelt_log_debug(kSource, "servreg_trylock_shared done (%u).", registry_shared_count_);
    return true;
}

void KivnEndPoint::servreg_unlock_shared() {
    const std::lock_guard lock(registry_mutex_);
    if (registry_shared_count_ == 0)
        throw ZeltIllegalStateException(kSource);
    --registry_shared_count_;
    zelt_log_debug(kSource, "servreg_unlock_shared done (%u).", registry_shared_count_);
}

bool KivnEndPoint::servreg_trylock_ex() {
    const std::lock_guard lock(registry_mutex_);
    if (registry_shared_count_ != 0)
        return false;
    if (std::exchange(registry_exclusive_, true))
        throw ZeltIllegalStateException(kSource);
    zelt_log_debug(kSource, "servreg_trylock_ex done.");
    return true;
}

void KivnEndPoint::servreg_unlock_ex() {
    const std::lock_guard lock(registry_mutex_);
    if (!std::exchange(registry_exclusive_, false))
        throw ZeltIllegalStateException(kSource);
    zelt_log_debug(kSource, "servreg_unlock_ex done.");
}

}  // namespace _kiv::node

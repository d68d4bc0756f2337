#include "operation/driver/session/operation_handler.h"

#include "protocol/session/hosts.h"
#include "protocol/session/properties/session_properties.h"

namespace _kiv::driver::_session {
namespace {

namespace session_option = proto::session_option;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::driver::_session::KivdSessionOperationHandler";

}  // namespace

KivdSessionOperationHandler::KivdSessionOperationHandler(Identity identity, Links links)
    : KivpSessionOperationHandler(identity, links) {
    if (has_opseq())
        return;
    // The code page is decided by the same message that brings the peer's options.
    if (get_properties().get_code_page() != 0)
        throw ZeltIllegalStateException(kSource);
    get_properties().store_sess_opts(0);
}

KivdSessionOperationHandler::KivdSessionOperationHandler(Identity identity, Links links,
                                                         const RequestSettings& settings,
                                                         std::unique_ptr<node::KivnListeners> listeners,
                                                         std::unique_ptr<node::KivnHandlers> handlers)
    : KivdSessionOperationHandler(identity, links) {
    if (listeners)
        listeners_ = std::move(listeners);
    if (handlers)
        handlers_ = std::move(handlers);

    if (!has_opseq()) {
        set_session_option(session_option::kNoApplicationIO, settings.no_disk_io);
        get_properties().set_noaio(settings.benchmark);
    } else if (settings.no_disk_io && !has_sess_opts(session_option::kNoApplicationIO)) {
        throw zelt::_rt::ZeltIllegalArgumentException(kSource, "The session was not opened without disk I/O.");
    }
    set_option(session_option::kResolvePaths, settings.resolve_paths);
}

void KivdSessionOperationHandler::set_option(std::uint32_t bits, bool on) {
    if (!has_opseq())
        set_session_option(bits, on);
    else if (on)
        add_own_options(bits);
    else
        remove_own_options(bits);
}

bool KivdSessionOperationHandler::is_option_set(std::uint32_t bits) const {
    return has_opseq() ? has_own_options(bits) : has_sess_opts(bits);
}

void KivdSessionOperationHandler::set_session_option(std::uint32_t bits, bool on) {
    if (on)
        set_sess_opts(bits);
    else
        clear_sess_opts(bits);
}

std::uint32_t KivdSessionOperationHandler::get_own_options() const {
    if (!has_opseq())
        throw ZeltIllegalStateException(kSource);
    return own_options_;
}

void KivdSessionOperationHandler::set_own_options(std::uint32_t options) {
    if (!has_opseq())
        throw ZeltIllegalStateException(kSource);
    own_options_ = options;
}

bool KivdSessionOperationHandler::set_reason_on_nego(Reason reason) {
    const proto::OperationHost& session = get_session_handler();
    const bool failed = session.get_nego_result() != reason::kNone;
    if (!failed && session.is_nego_pending())
        return true;
    reason_ = reason;
    return failed;
}

void KivdSessionOperationHandler::put_reason(proto::msg::KivpMessage& message) const {
    if (reason_ != reason::kNone && message.get_abort_reason() == reason::kNone)
        message.set_abort(reason_);
}

}  // namespace _kiv::driver::_session

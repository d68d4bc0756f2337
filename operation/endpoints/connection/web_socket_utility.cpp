#include "operation/endpoints/connection/web_socket_utility.h"

#include <cerrno>

#include "engines/ws/proxy/choice.h"
#include "engines/ws/ws_api.h"
#include "operation/endpoints/exception.h"
#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "transport/socket/web_socket.h"

namespace _kiv::node {
namespace {

using transport::KivtWebSocketUtil;
using Listener = ConnectProgress::Listener;
using _kiv::driver::remove::interaction::printable;

constexpr char kSource[] = "_kiv::node::KivnEndPointWebSocketUtility";

constexpr std::size_t kLongestCredential = 255;
/// A signal does not interrupt the adapter's wait as it does the kernel's, so that wait is short.
constexpr std::chrono::seconds kConnectWait{1};

WsClientOptions options_of(const proto::WebSocketConnectionSettings& settings, std::uint32_t timeout_seconds) {
    const WsTlsOptions tls{.option_mask = KivtWebSocketUtil::get_openssl_opts(settings.options),
                           .ignore_unknown_ca = settings.ignore_unknown_ca,
                           .ignore_revocation = settings.ignore_revocation,
                           .ignore_name_mismatch = settings.ignore_certificate_cn_invalid,
                           .ignore_date = settings.ignore_certificate_date_invalid,
                           .cipher_suites = settings.cipher_suites,
                           .cipher_list = settings.cipher_list,
                           .ca_file = settings.ca_certificate_file};
    return {.tls = settings.plain ? std::nullopt : std::optional(tls),
            .route = {.proxy = settings.proxy, .no_proxy = settings.no_proxy, .direct = settings.proxy_direct},
            .timeout = std::chrono::seconds(timeout_seconds)};
}

void describe_cipher(int slot, ConnectProgress::Event& event) {
    event.set_wss_cipher_name(KivtWebSocketUtil::get_cipher_name(slot));
    event.set_wss_cipher_desc(KivtWebSocketUtil::get_cipher_description(slot));
    zelt_log_debug(kSource, "connect wss_cipher_name %s, wss_cipher_desc %s", event.get_wss_cipher_name().c_str(),
                   event.get_wss_cipher_desc().c_str());
}

/// The server was reached, and its TLS certificate failed a check, which the adapter has logged. That is no failure to
/// connect: the server is not trusted.
[[noreturn]] void refuse_certificate(ConnectProgress& progress) {
    progress.get_event().set_errno(EKEYREJECTED);
    progress.report(&Listener::on_connect_failed);
    throw KivnException(kSource, "The server's certificate was refused.",
                        proto::KivpException(kSource, reason::kNegotiationFailed));
}

}  // namespace

int KivnEndPointWebSocketUtility::connect(const ConnectTarget& target, const proto::ConnectionSettings& settings,
                                          ProxyAuthenticationHandler* handler) {
    zelt_log_debug(kSource, "connect ws_proxy direct=%d %s %s", settings.ws.proxy_direct,
                   ws::without_credentials(settings.ws.proxy).c_str(), settings.ws.no_proxy.c_str());
    const int slot = ws_socket_new(options_of(settings.ws, settings.timeout));
    if (slot < 0)
        fail_connection(kSource, "WebSocket instance failed.");
    zelt::ScopeExit close_on_failure([slot] { ws_socket_close(slot); });
    ConnectProgress progress(target, target.host);

    progress.report(&Listener::on_connecting);
    if (const ConnectResult result = connect_with_timeout(slot, target, settings.timeout, handler); !result.connected) {
        if (result.error_number == EKEYREJECTED)
            refuse_certificate(progress);
        progress.fail_to_connect(kSource, result.error_number);
    }
    if (target.connection_listener)
        describe_cipher(slot, progress.get_event());
    progress.report(&Listener::on_connected);

    progress.report(&Listener::on_socket_opened);
    if (!setup(slot, settings.timeout))
        fail_connection(kSource, "socket setup failed.");
    progress.report(&Listener::on_socket_setup);
    close_on_failure.dismiss();
    return slot;
}

ConnectResult KivnEndPointWebSocketUtility::connect_with_timeout(int slot, const ConnectTarget& target,
                                                                 std::uint32_t timeout_seconds,
                                                                 ProxyAuthenticationHandler* handler) {
    const WsCredentialCallback ask = [handler, slot](const std::string& proxy_name, const std::string& realm) {
        std::optional<WsCredentials> answer = ws_auth_callback(proxy_name, realm, handler);
        // A signal cut the question short: the connection is given up, and not for want of credentials.
        if (!answer && _std::signal::is_termination_signal(_std::signal::stored_signal()))
            ws_socket_shutdown(slot);
        return answer;
    };
    const auto connect = [&] { return ws_socket_connect(slot, target.host, target.port, ask, kConnectWait); };
    // The adapter gives each address, and then the handshakes, the whole time-out, as TCP gives each address.
    const ConnectingSocket socket{.source = kSource, .kind = "socket", .id = "", .keeps_time = true};
    return node::connect_with_timeout(socket, timeout_seconds, [&] {
        if (timeout_seconds != 0)
            return connect();
        // Without a time-out the one call still waits in short steps, so that a signal ends it.
        int result = connect();
        while (result < 0 && errno == EINPROGRESS && _std::signal::stored_signal() <= 0)
            result = connect();
        return result;
    });
}

bool KivnEndPointWebSocketUtility::setup(int slot, std::uint32_t timeout_seconds) {
    return KivtWebSocketUtil::set_socket_timeout(slot, timeout_seconds, kConnectCallSeconds, kConnectContext) == 0;
}

std::optional<WsCredentials> ws_auth_callback(
    const std::string& proxy_name, const std::string& realm,
    KivnEndPointWebSocketUtility::ProxyAuthenticationHandler* handler) noexcept {
    if (!handler)
        return std::nullopt;
    try {
        proto::interaction::KivpWebSocketProxyAuthenticationEvent event;
        event.set_name(proxy_name);
        event.set_realm(realm);
        zelt_log_debug(kSource, "ws_auth_callback name=%s realm=%s", printable(proxy_name).c_str(),
                       printable(realm).c_str());
        const auto answer = handler->handle_event(event);
        if (!answer || answer->get_user_name().size() > kLongestCredential ||
            answer->get_password().size() > kLongestCredential)
            return std::nullopt;
        zelt_log_debug(kSource, "ws_auth_callback username_pw_set.");
        return WsCredentials{answer->get_user_name(), answer->get_password()};
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return std::nullopt;
    }
}

}  // namespace _kiv::node

#include "tools/serve/connection.h"

#include "auth/handlers/server_cert_signer.h"
#include "operation/driver/algorithm_names.h"
#include "operation/remove/node/end_point.h"
#include "product/services/signals.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/server_session.h"
#include "runtime/core/std/log.h"
#include "tools/serve/authenticator.h"
#include "tools/serve/listener.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::serve {
namespace {

using proto::KivpServerSession;
using proto::KivpSessionProperties;

constexpr char kSource[] = "_kiv::serve::Connection";

// Large enough that messages cost little beside their entries, small enough that both sides work at the same time.
constexpr std::uint32_t kEntriesPerMessage = 500;
constexpr std::uint64_t kBlockSize = 50 << 10;

// The worker that replaces a taken one starts as that one's client logs in, and its key's preparation, idle priority
// or not, would slow that login down on few processors.
constexpr std::chrono::milliseconds kPreparationDelay{30};

std::unique_ptr<KivpSessionProperties> session_properties(const Settings& settings) {
    auto properties = std::make_unique<KivpSessionProperties>();
    for (const char* encoding : {"UTF8", "UTF16", "UTF32", "US-ASCII"})
        properties->add_encoding(driver::encoding_to_code_page(encoding));
    for (const char* digest : {"SHA256", "SHA512", "SHA384", "SHA224", "SHA160"})
        properties->add_digest_alg(driver::digest_to_code(digest));
    for (const std::uint8_t cipher : settings.ciphers)
        properties->add_cipher(cipher);

    properties->set_server_cert_option(true);
    properties->set_reject_integrity_disable(true);
    properties->set_idle_timeout(settings.timeout_seconds);
    properties->add_docroot({"root", settings.root, {.remove = true}});
    properties->set_curdir(settings.root);
    return properties;
}

node::KivnResponderProperties node_properties(const Settings& settings) {
    node::KivnResponderProperties properties;
    properties.set_transport_timeout(settings.timeout_seconds);
    properties.set_max_request_file_entry_at_once(kEntriesPerMessage);
    properties.set_init_header_block_size(kBlockSize);
    properties.set_max_header_block_size(kBlockSize);
    return properties;
}

}  // namespace

Connection::Connection(const Settings& settings, security::KivsSessionKeyPair session_keys)
    : settings_(settings),
      properties_(session_properties(settings)),
      credentials_(KivpServerSession::prepare_credentials(*properties_, std::move(session_keys))) {
    credentials_->prepare_private_key(kPreparationDelay);
}

Connection::~Connection() = default;

void Connection::serve(Listener& listener, const zelt::Bytes& peer_address) noexcept try {
    // Every worker's lines carry the thread identity of their common parent: the address tells whose session ended.
    const std::string failed = "The session with " + address_text(peer_address) + " has failed: ";
    Authenticator authenticator(settings_, peer_address);
    try {
        run(listener.open_transport(), peer_address, authenticator);
    } catch (const zelt::_rt::ZeltException& failure) {
        // The session's own account of the failure that follows says only that it was not established.
        if (authenticator.refusal().empty())
            zelt::_rt::report_exception(kSource, failed.c_str(), failure);
        else
            zelt_log_warn(kSource, "%s", authenticator.refusal().c_str());
    }
} catch (...) {
    zelt::_rt::report_current_exception(kSource);
}

void Connection::run(std::unique_ptr<transport::KivtTxCtrlEndPoint> transport, const zelt::Bytes& peer_address,
                     Authenticator& authenticator) {
    properties_->set_peer_inet_address(peer_address);

    const auto open_session = [&](std::unique_ptr<KivpSessionProperties> properties, auto& interceptor) {
        auto session =
            KivpServerSession::create(std::move(transport), proto::KivpSessionChannelDefaultHandler::create(),
                                      std::move(properties), interceptor, {authenticator, std::move(credentials_)});
        session->set_transport_timeout(settings_.timeout_seconds);
        return session;
    };
    const auto remove =
        node::KivnEndPointRemove::accept(node_properties(settings_), std::move(properties_), open_session);
    // Not earlier: nothing looks at a stored signal while a client keeps its login waiting.
    _std::signal::install_handlers(_std::signal::store_signal);
    if (!settings_.account.empty())
        remove->apply_access_rights();
    remove->run();
    if (!settings_.account.empty())
        remove->revert_access_rights();
    zelt_log_info(kSource, "A remove for %s has ended with the reason %04X.", address_text(peer_address).c_str(),
                  remove->get_result_reason());
}

}  // namespace _kiv::serve

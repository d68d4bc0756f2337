#pragma once

#include "auth/key_exchange/key_exchange_handler.h"
#include "protocol/messages/message_ref.h"
#include "protocol/session/negotiation/negotiation.h"
#include "protocol/session/setup.h"

namespace _kiv::proto {

namespace msg {
class KivpRequestMessage;
class KivpWelcomeMessage;
}  // namespace msg

/// The serving half of a negotiation. Its steps are called in the order in which they stand here, for as long as the
/// negotiation is not finished.
class ServerNegotiation final : public Negotiation {
public:
    /// A null pair in `session_keys` makes a fresh one.
    static ServerCredentials make_credentials(const KivpSessionProperties& properties,
                                              _kiv::security::KivsSessionKeyPair session_keys = {});

    ServerNegotiation(KivpSessionHandler& session, ServerSecurity security);
    /// With a peer in the same process.
    explicit ServerNegotiation(KivpSessionHandler& session);

    bool is_server_side() const noexcept override { return true; }

    msg::MessageRef<msg::KivpWelcomeMessage> next_welcome_msg();
    void notify_hello_msg(const msg::KivpHelloMessage& hello);
    msg::MessageRef<msg::KivpResponseMessage> prepare_first_resp_msg();
    void complete_first_resp(const msg::KivpResponseMessage& response);
    void notify_req_msg(const msg::KivpRequestMessage& request);
    msg::MessageRef<msg::KivpResponseMessage> prepare_second_resp_msg();
    void complete_second_resp(const msg::KivpResponseMessage& response);

private:
    void put_server_credentials(msg::KivpWelcomeMessage& welcome) const;

    bool negotiate_version(const msg::KivpHelloMessage& hello);
    void take_user_name(const msg::KivpHelloMessage& hello);
    void take_keys(const msg::KivpHelloMessage& hello);
    void take_session_settings(const msg::KivpHelloMessage& hello);

    msg::MessageRef<msg::KivpResponseMessage> begin_resp_msg();
    void put_challenge(msg::KivpResponseMessage& response);
    std::uint16_t decide_congestion_mode();
    void prepare_resp_msg_sch(msg::KivpResponseMessage& response);

    bool authenticate(const msg::KivpRequestMessage& request);
    void on_auth_finished(bool success) override;
    void settle_dirs_server();
    void determine_dirs_server();

    // All three are null with a peer in the same process.
    const ServerCredentials signer_;
    const std::unique_ptr<security::KivpServerSessionClientAuthHandler> auth_adapter_;
    const std::unique_ptr<security::KivpKeyExchangeHandler> key_exchange_;
};

}  // namespace _kiv::proto

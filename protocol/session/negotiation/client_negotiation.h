#pragma once

#include "auth/handlers/client_auth_handler.h"
#include "auth/handlers/server_cert_verifier.h"
#include "auth/key_exchange/key_exchange_handler.h"
#include "protocol/messages/message_ref.h"
#include "protocol/session/negotiation/negotiation.h"
#include "protocol/session/setup.h"

namespace _kiv::proto {

namespace msg {
class KivpRequestMessage;
class KivpWelcomeMessage;
}  // namespace msg

/// The client's half of a negotiation. Its steps are called in the order in which they stand here, for as long as the
/// negotiation is not finished. They may wait for the user.
class ClientNegotiation final : public Negotiation {
public:
    ClientNegotiation(KivpSessionHandler& session, const ClientInteraction& interaction);
    /// With a peer in the same process.
    explicit ClientNegotiation(KivpSessionHandler& session);

    bool is_server_side() const noexcept override { return false; }

    void notify_welcome_msg(msg::KivpWelcomeMessage& welcome);
    msg::MessageRef<msg::KivpHelloMessage> next_hello_msg();
    void notify_first_resp_msg(const msg::KivpResponseMessage& response);
    msg::MessageRef<msg::KivpRequestMessage> prepare_req_msg_on_nego();
    void notify_second_resp_msg(const msg::KivpResponseMessage& response);

    /// Why a negotiation that is not established has failed; never 0.
    Reason get_failure_reason() const noexcept;
    void report_host_key(interaction::KivpSessionEvent& event) const;

private:
    void determine_curdir_client();
    void choose_code_page(const msg::KivpWelcomeMessage& welcome);
    void collect_server_cert_and_chain(msg::KivpWelcomeMessage& welcome);
    void load_credentials(msg::KivpWelcomeMessage& welcome);
    void verify_and_make_keys();

    void put_no_application_io(msg::KivpHelloMessage& hello) const;
    void put_user_name(msg::KivpHelloMessage& hello);

    bool accept_resp_msg(const msg::KivpResponseMessage& response);
    bool take_version(const msg::KivpResponseMessage& response);
    bool take_challenge(const msg::KivpResponseMessage& response);
    void put_auth_answer(msg::KivpRequestMessage& request);
    void on_auth_finished(bool success) override;
    void on_finished() noexcept override;

    interaction::listener::KivpAuthenticationEventListener* const auth_listener_ = nullptr;
    // All three are null with a peer in the same process.
    const std::unique_ptr<security::KivpSessionServerCertHandler> server_cert_handler_;
    const std::unique_ptr<security::KivpSessionClientAuthHandler> auth_handler_;
    const std::unique_ptr<security::KivpKeyExchangeHandler> key_exchange_;

    bool key_exchange_pending_ = false;
    /// Kept from the REQUEST to its answer, for the listener.
    zelt::SecretText pass_phrase_cache_;
};

}  // namespace _kiv::proto

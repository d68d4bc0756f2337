#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "protocol/filters/bonding_filter.h"
#include "protocol/session/hosts.h"
#include "protocol/session/privilege_separation_manager.h"
#include "protocol/session/setup.h"
#include "protocol/session/statistics.h"
#include "runtime/core/wakeup.h"
#include "transport/end_point.h"

namespace _kiv::driver {
class KivdStringConverter;
}
namespace _kiv::transport {
class KivtLocalLoopback;
class KivtTxCtrlEndPoint;
}  // namespace _kiv::transport

namespace _kiv::proto {

class ClientNegotiation;
class KivpSessionOperationHandler;
class KivpSessionOperationManager;
class KivpSessionSecondaryChannelCluster;
class Negotiation;
class OperationRef;
class ServerNegotiation;
struct BindRequest;
struct SecondaryChannelOffer;

namespace msg {
class KivpNopMessage;
class KivpRequestMessage;
class KivpResponseMessage;
class KivpSignalMessage;
}  // namespace msg

/// The hub of one session: it owns the properties, the negotiation, the channels and the registry of operations, and
/// routes every message between them. It has no thread; each call runs on its caller's.
class KivpSessionHandler final : public ChannelHost,
                                 public OperationHost,
                                 public ipc::RefusesTransfer<"_kiv::proto::KivpSessionHandler">,
                                 public filter::BondedSession,
                                 private KivpSessionPrivilegeSeparationManager::Channels {
public:
    using Operation = KivpSessionOperationHandler;

    struct Parts {
        std::unique_ptr<KivpSessionProperties> properties;
        std::unique_ptr<KivpSessionChannelHandler> channel_handler;
    };

    static std::unique_ptr<KivpSessionHandler> create_client(Parts parts, ClientInteraction interaction);
    static std::unique_ptr<KivpSessionHandler> create_server(Parts parts, ServerSecurity security);
    // For a peer in the same process, where there is nobody to authenticate and nothing to encrypt.
    static std::unique_ptr<KivpSessionHandler> create_client_loopback(Parts parts, ClientInteraction interaction);
    static std::unique_ptr<KivpSessionHandler> create_server_loopback(Parts parts);
    ~KivpSessionHandler() override;

    // One of these, once.
    void create_primary_channel(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point);
    void create_primary_channel(transport::KivtLocalLoopback& loopback);

    Negotiation& get_negotiation() const noexcept { return *negotiation_; }
    // Each throws `ZeltIllegalStateException` on the other side.
    ClientNegotiation& get_client_negotiation() const;
    ServerNegotiation& get_server_negotiation() const;

    /// Makes it the operation being negotiated. Throws `KivpException`, with the session's reason, once that has ended.
    void attach_op_handler(Operation& operation);
    /// Returns when the peer has answered the operation's request, or the session is aborted.
    void wait_for_op_answer(const Operation& operation);
    /// True once the operation has exchanged its FINs; false when the session is aborted first, or there is no driver
    /// and no abort.
    bool wait_for_op_completion(const Operation& operation);
    KivpSessionOperationManager& get_op_manager() const noexcept { return *op_manager_; }
    /// For the results of the client's environment commands. It stays the interceptor's.
    void set_string_converter(const driver::KivdStringConverter& converter);
    void no_further_op();
    /// No further operation will come, and the last one has exchanged its FINs.
    bool is_finished();
    /// Why the negotiation failed or else why the session was aborted; 0 when neither has happened.
    Reason get_reason() const;

    /// Makes the offered channels, none of them connected yet, and the filter that bonds them with the primary one.
    void create_sch_cluster(const SecondaryChannelOffer& offer);
    /// Null unless the session has secondary channels.
    KivpSessionSecondaryChannelCluster* get_sch_cluster() const noexcept { return sch_cluster_.get(); }
    // These two throw `ZeltIllegalStateException` without them.
    void start_sch_cluster();
    void bind_secondary_channel(const BindRequest& request);
    // These two include the bonding filter, and do nothing without them.
    void shutdown_sch(transport::CloseOptions options);
    void join_sch();

    /// Takes on the user's identity, and queues the results of the client's environment commands.
    void apply_user_rights();
    KivpSessionPrivilegeSeparationManager& get_privsep() noexcept { return privsep_; }

    void fill_session_event(interaction::KivpSessionEvent& event) const;
    /// Tells the listener that the message has been processed.
    void notify_msg_event(const msg::KivpMessage& message) const;
    SessionStatistics& get_statistics() noexcept { return statistics_; }

    KivpSessionProperties& get_properties() const override { return *properties_; }
    bool is_server_side() const override;
    interaction::listener::KivpMessageEventListener* get_msg_event_listener() const override;
    void abort(Reason reason) override;
    bool is_aborted() const override { return abort_reason_ != reason::kNone; }
    void wake_sender() noexcept override { outgoing_.notify(); }
    bool has_secure_filters() const override;

    KivpSessionChannelHandler& get_channel_handler() const override { return *channel_handler_; }
    KivpSessionPauseHandler& get_pause_handler() override { return *pause_; }
    KivpSessionPrimaryChannel& get_primary_channel() const override;
    filter::KivpSessionChannelBondingFilter* get_bonding_filter() const override { return bonding_filter_.get(); }
    std::size_t take_next_msgs(msg::MessageSlots& slots) override;
    void wait_for_op(std::chrono::microseconds longest) override;
    void msg_sent(msg::KivpMessage& message) override;
    void msg_send_failed(msg::KivpMessage& message) override;
    void notify_msg(msg::KivpMessage& message) override;
    void on_end_of_receiving() override;
    bool can_close_transport() override;
    bool is_input_awaited() override;
    void on_transport_failure(Reason reason) noexcept override;
    msg::filter::KivpMessageEncryptionFilter* setup_secure_msg_filter() override;
    msg::filter::KivpMessageDecryptionFilter* get_decryption_filter() override;
    zelt::ByteView get_data_key() const override;
    KivpChannelContext get_channel_context() const override;
    std::unique_ptr<evt::KivpEvent> take_driver_event() override;
    void give_driver_event(std::unique_ptr<evt::KivpEvent> event) override;
    void give_unit_size_event(const evt::KivpEvent& event) override;

    void notify_state_changed() noexcept override;
    bool may_continue() override;
    bool has_no_further_op() const override { return no_further_op_; }
    bool is_negotiation_finished() const override;
    bool is_established() const override;
    Reason get_nego_result() const override;
    bool is_nego_pending() const override;
    bool is_message_protection_ready() const override;
    bool has_negotiating_version() const override;
    version::Version get_negotiating_version() const override;
    bool has_validated_version() const override;
    version::Version get_validated_version() const override;
    bool is_peer_proto_ver_known() const override;
    version::Version get_peer_proto_ver() const override;
    transport::ConnectionTexts get_connection_text() const override;

private:
    KivpSessionHandler(Parts parts, ClientInteraction interaction);

    bool has_sch_cluster() const override { return sch_cluster_ != nullptr; }
    std::uint32_t get_transport_timeout() const override;

    KivpSessionSecondaryChannelCluster& require_sch_cluster() const;
    void give_data_key_to_cluster();
    void teardown_sch() noexcept;

    bool is_running() const { return is_established() && !is_aborted(); }
    template <class Condition>
    void wait_until(Condition condition);

    // The dispatch of messages.
    enum class Presence { kOptional, kRequired };
    OperationRef retain_operation(const msg::KivpMessage& message, Presence presence) const;
    void take_negotiation_msg(Operation& operation, msg::MessageSlots& slots);
    void take_pending_nop(msg::MessageSlots& slots);

    void complete_req(msg::KivpRequestMessage& request);
    void complete_resp(msg::KivpResponseMessage& response);
    void send_sig_msg(msg::KivpSignalMessage& signal);
    void req_send_failed(msg::KivpMessage& request);
    void resp_send_failed(msg::KivpMessage& response);

    void notify_op_msg(msg::KivpMessage& message);
    void notify_req_msg(msg::KivpRequestMessage& request);
    void notify_resp_msg(msg::KivpResponseMessage& response);
    void notify_sig_msg(msg::KivpSignalMessage& signal);
    void notify_nop_msg(const msg::KivpNopMessage& nop);
    void notify_negotiating_op(Operation& operation, msg::KivpMessage& message);

    const std::unique_ptr<KivpSessionProperties> properties_;
    const std::unique_ptr<KivpSessionChannelHandler> channel_handler_;
    const ClientInteraction interaction_;
    std::unique_ptr<Negotiation> negotiation_;
    KivpSessionPrivilegeSeparationManager privsep_;
    SessionStatistics statistics_;

    std::atomic<Reason> abort_reason_ = reason::kNone;
    std::atomic<bool> no_further_op_ = false;
    /// The answer to the peer's abort, which ends the receive that its thread may be blocked in.
    std::atomic<bool> nop_pending_ = false;
    /// Final, because the sender ends at it: a NOP that becomes due later, when both sides abort at once, never goes.
    std::atomic<bool> abort_completed_ = false;
    zelt::Wakeup outgoing_;
    std::mutex state_mutex_;
    std::condition_variable state_changed_;

    std::unique_ptr<KivpSessionPauseHandler> pause_;
    std::unique_ptr<KivpSessionOperationManager> op_manager_;
    std::unique_ptr<filter::KivpSessionChannelBondingFilter> bonding_filter_;
    std::unique_ptr<KivpSessionSecondaryChannelCluster> sch_cluster_;
    /// Last, so that its threads have ended before anything that they use is destroyed.
    std::unique_ptr<KivpSessionPrimaryChannel> primary_channel_;
};

}  // namespace _kiv::proto

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "product/services/protocol_version.h"
#include "product/services/statistics_recorder.h"
#include "protocol/base/reason.h"
#include "protocol/messages/transport_statistics.h"
#include "protocol/session/properties/session_properties.h"
#include "protocol/session/secondary/registry.h"
#include "protocol/session/setup.h"
#include "protocol/session/statistics.h"
#include "transport/end_point.h"
#include "transport/socket/backend.h"

namespace _kiv::transport {
class KivtLocalLoopback;
class KivtTxCtrlEndPoint;
}  // namespace _kiv::transport

namespace _kiv::proto {

class KivpProtocolChannelsEstablishedInfo;
class KivpSessionEventHandler;
class KivpSessionHandler;
class KivpSessionNegotiationIntercepter;
class KivpSessionOperationHandler;

/// One session with a peer, owned and driven by an operation's end point on its own thread:
///
///     connect, await_op_acceptance, start,
///     record until the operation has done its work, wait_for_op_completion, unreg_op,
///     no_further_op, shutdown (or abort), join.
///
/// The serving side gets a negotiated one from `KivpServerSession::accept`. An operation that was given to the session
/// must stay alive until `unreg_op`, or until the session is destroyed.
class KivpSession final : public ipc::RefusesTransfer<"_kiv::proto::KivpSession">, public util::KivuStatisticsRecorder {
public:
    using Operation = KivpSessionOperationHandler;
    using Interceptor = KivpSessionNegotiationIntercepter;
    using Properties = std::unique_ptr<KivpSessionProperties>;

    /// A client's session over a connected transport of any kind. The interceptor must outlive `connect`.
    static std::unique_ptr<KivpSession> create(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point,
                                               Properties properties, Interceptor& interceptor,
                                               ClientInteraction interaction = {});
    /// Takes the descriptor over, also when it throws.
    static std::unique_ptr<KivpSession> create_tcp(int descriptor, Properties properties, Interceptor& interceptor,
                                                   ClientInteraction interaction = {});
    static std::unique_ptr<KivpSession> create_xarn(int handle, Properties properties, Interceptor& interceptor,
                                                    ClientInteraction interaction = {});
    static std::unique_ptr<KivpSession> create_ws(int slot, Properties properties, Interceptor& interceptor,
                                                  ClientInteraction interaction = {});
    static std::unique_ptr<KivpSession> create_loopback(transport::KivtLocalLoopback& loopback, Properties properties,
                                                        Interceptor& interceptor,
                                                        interaction::listener::KivpMessageEventListener* messages = {});
    static std::unique_ptr<KivpSession> create_for_server(std::unique_ptr<KivpSessionHandler> handler);
    /// Ends the threads of a session that was not joined.
    ~KivpSession() override;

    /// Negotiates the session and its first operation. A refusal is a `KivpException` with its reason, a broken
    /// connection a `KivtIOException`.
    void connect(Operation& operation);

    /// Waits for the peer's answer to the operation's request, and registers the operation. A refusal is a
    /// `KivpException` with its reason, which has the operation attached.
    void await_op_acceptance(const std::shared_ptr<Operation>& operation);
    /// The same for a further operation of a running session.
    void attach_and_await_op(const std::shared_ptr<Operation>& operation);
    /// The same for one whose answer must have come already.
    void await_requested_op(const std::shared_ptr<Operation>& operation);
    /// On the serving side: the next operation that is attached and accepted; null when none will come.
    Operation* take_next_op();

    void start();
    /// True when the operation has exchanged its FINs; false when the session is aborted first.
    bool wait_for_op_completion(const Operation& operation);
    /// Waits until no thread of the session uses the operation, and unloads its driver.
    bool unreg_op(Operation& operation);
    void no_further_op();
    /// The client closes the connection; the serving side leaves that to whoever accepted it.
    void shutdown(bool close_transport, transport::CloseOptions options = {});
    /// Tells the peer the reason, and ends the session with it even when the peer cannot be told.
    void abort(Reason reason);
    void join();

    void start_recording(std::chrono::seconds interval,
                         const util::KivuStatisticsRecorderParameters& parameters) override;
    std::chrono::seconds get_interval() const override;
    /// The time left is never 0, and 128 ms at most.
    Result record(bool force) override;

    /// `seconds` is the longest stall, 0 for any; `specified` the longest single wait, 0 to derive it.
    void set_transport_timeout(std::uint32_t seconds, std::uint32_t specified = 0);
    void set_bwmgt(std::int64_t send_limit, std::int64_t recv_limit, bool bandwidth_disabled);
    /// Changes only the limits, of every channel.
    void set_bwmgt_all(std::int64_t send_limit, std::int64_t recv_limit);
    void set_xarn_cong_mode(std::string_view name);

    KivpSessionProperties& get_properties() const;
    bool is_negotiation_finished() const;
    bool is_established() const;
    bool is_aborted() const;
    bool is_finished() const;
    /// Why the negotiation failed or else why the session was aborted; 0 when neither has happened.
    Reason get_reason() const;
    const std::string& get_username() const { return get_properties().get_username(); }
    const std::string& get_home_dir() const { return get_properties().get_home_dir(); }
    const std::string& get_curdir() const { return get_properties().get_curdir(); }
    version::Version get_protocol_version() const { return get_properties().get_negotiated_proto_ver(); }

    bool is_encrypted() const;
    /// Encrypted, and with a MAC on every message.
    bool has_integrity() const;
    /// Throws `ZeltIllegalStateException` without integrity.
    std::string get_mac_name() const;

    std::size_t get_channel_count() const;
    void set_channels_established_info(KivpProtocolChannelsEstablishedInfo& tcp,
                                       KivpProtocolChannelsEstablishedInfo& xarn,
                                       KivpProtocolChannelsEstablishedInfo& ws) const;
    transport::ConnectionTexts get_connection_text() const;
    msg::KivpTransportStatistics get_transport_statistics() const;
    SessionStatistics get_statistics() const;

    /// Gives up this process's hold on the sockets, and leaves the connections to the process that has another.
    void close_transports();
    bool are_transports_closed() const;

    /// Null unless the session has secondary channels.
    const KivpSessionIdentifier* get_session_identifier() const;
    /// When they were all found bound or started; nothing before that.
    std::optional<std::chrono::system_clock::time_point> get_secondary_ready_time() const;
    /// The step of `start` that opens them or, on the serving side, starts those that are bound and do not run yet.
    void start_secondary_channels();

    // A server registers the session's end point, so that the threads that accept connections can bind them, and waits
    // for them all before it starts the session.
    /// Throws `KivpSecondaryChannelBindException` when no channel takes the connection.
    void bind_secondary(const BindRequest& request);
    void wait_for_secondary_binding();
    void unbind_secondary_transports();

    // The process's registry, which any thread may call. It ignores an end point without an identifier. Its failures
    // are `KivpException`s, among them a wait of 30 seconds for an end point's lock.
    static void reg_ep(RegisteredEndPoint& end_point);
    /// Waits until nobody holds the end point.
    static void unreg_ep(RegisteredEndPoint& end_point);
    static EndPointSearch find_ep(const KivpSessionIdentifier& identifier);
    /// Waits for an end point that is busy; null when there is none.
    static HeldEndPoint acquire_ep(const KivpSessionIdentifier& identifier);

    // Only on the serving side. See `KivpSessionPrivilegeSeparationManager`.
    void fork_session();
    void apply_user_rights();
    void revert_privileges();
    void close_io_handles();
    int wait_for_child();

private:
    KivpSession(std::unique_ptr<KivpSessionHandler> handler, Interceptor* interceptor,
                interaction::listener::KivpSessionEventListener* listener);

    void negotiate();
    void accept_op(Operation& operation, const std::shared_ptr<Operation>& attachment);
    void progress() noexcept;
    KivpSessionHandler& serving_handler() const;

    const std::unique_ptr<KivpSessionHandler> handler_;
    const std::unique_ptr<KivpSessionEventHandler> event_handler_;
    Interceptor* interceptor_;
    interaction::listener::KivpSessionEventListener* const listener_;
    std::chrono::steady_clock::time_point last_progress_ = std::chrono::steady_clock::now();
};

}  // namespace _kiv::proto

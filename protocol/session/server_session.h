#pragma once

#include "protocol/session/session.h"

namespace _kiv::proto {

class KivpSessionChannelHandler;

/// Negotiates one accepted connection, on the thread that calls `accept`, and then hands it over as a `KivpSession`.
/// The socket stays open for whoever accepted it to close.
class KivpServerSession final : public util::KivuStatisticsRecorder {
public:
    using Interceptor = KivpSessionNegotiationIntercepter;
    using Properties = std::unique_ptr<KivpSessionProperties>;
    using ChannelHandler = std::unique_ptr<KivpSessionChannelHandler>;

    /// Generating a session's key pair takes longer than all the rest of a negotiation, so a server does well to call
    /// this before the connection comes. It reads the certificate option and the policy of the properties. A fresh
    /// pair in `session_keys`, made ahead for this session alone, spares the wait; a null one is made now.
    static ServerCredentials prepare_credentials(const KivpSessionProperties& properties,
                                                 _kiv::security::KivsSessionKeyPair session_keys = {});

    /// Over an accepted transport of any kind. The interceptor must outlive `accept`.
    static std::unique_ptr<KivpServerSession> create(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point,
                                                     ChannelHandler channel_handler, Properties properties,
                                                     Interceptor& interceptor, ServerSecurity security);
    static std::unique_ptr<KivpServerSession> create_tcp(int descriptor, ChannelHandler channel_handler,
                                                         Properties properties, Interceptor& interceptor,
                                                         ServerSecurity security);
    static std::unique_ptr<KivpServerSession> create_xarn(int handle, ChannelHandler channel_handler,
                                                          Properties properties, Interceptor& interceptor,
                                                          ServerSecurity security);
    static std::unique_ptr<KivpServerSession> create_ws(int slot, ChannelHandler channel_handler, Properties properties,
                                                        Interceptor& interceptor, ServerSecurity security);
    static std::unique_ptr<KivpServerSession> create_loopback(transport::KivtLocalLoopback& loopback,
                                                              ChannelHandler channel_handler, Properties properties,
                                                              Interceptor& interceptor);
    ~KivpServerSession() override;

    /// Negotiates the session and its first operation; afterwards this object is of no further use. A refusal is a
    /// `KivpException` with its reason, a broken connection a `KivtIOException`. A connection that asks to be a
    /// secondary channel is offered to the registered session that it names, and ends in a
    /// `KivpSecondaryChannelBoundException`.
    std::unique_ptr<KivpSession> accept(KivpSessionOperationHandler* operation);
    /// Whether that session has taken the socket, which it then closes, even if the channel has failed at once.
    bool is_bound_as_secondary() const;

    void set_transport_timeout(std::uint32_t seconds);
    /// The connection also draws on the total that all of them share.
    void set_bwmgt(std::int64_t send_limit, std::int64_t recv_limit, bool bandwidth_disabled);

    void start_recording(std::chrono::seconds interval,
                         const util::KivuStatisticsRecorderParameters& parameters) override;
    std::chrono::seconds get_interval() const override;
    Result record(bool force) override;

private:
    KivpServerSession(std::unique_ptr<KivpSessionHandler> handler, Interceptor& interceptor);

    KivpSessionHandler& handler() const;
    void negotiate();

    std::unique_ptr<KivpSessionHandler> handler_;
    Interceptor& interceptor_;
};

}  // namespace _kiv::proto

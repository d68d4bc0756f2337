#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "protocol/session/secondary/authentication_handler.h"
#include "protocol/session/secondary/secondary_channel.h"
#include "protocol/session/session_identifier.h"
#include "protocol/session/setup.h"

namespace _kiv::proto {

class KivpProtocolChannelsEstablishedInfo;

/// The secondary channels of a session, which both sides number alike, and what they share. The session handler owns
/// it, and fills it on the thread that negotiates. After `fix_sch` any thread may bind a connection; all else is for
/// the thread that drives the session.
class KivpSessionSecondaryChannelCluster final
    : public ipc::RefusesTransfer<"_kiv::proto::KivpSessionSecondaryChannelCluster"> {
public:
    using Time = std::chrono::system_clock::time_point;
    enum class Launch { kOwnThreads, kInTurn };

    /// For `max`, which otherwise counts the primary channel too.
    static constexpr std::int32_t kAllChannels = -1;

    /// The interaction outlives it.
    KivpSessionSecondaryChannelCluster(KivpSessionIdentifier identifier, ChannelHost& host,
                                       const ClientInteraction& interaction);

    /// Numbers them from 1.
    void add_sch(const SecondaryChannelAddress& address);
    void fix_sch();
    void setup_authentication(zelt::ByteView key) { authentication_.setup(key, identifier_.get_length()); }

    // For its channels.
    const KivpSessionIdentifier& get_session_identifier() const noexcept { return identifier_; }
    const ClientInteraction& get_interaction() const noexcept { return interaction_; }
    ChannelProof query_mac(std::uint16_t number) { return authentication_.query_mac(number); }
    void validate_mac(std::uint16_t number, zelt::ByteView encrypted, zelt::ByteView mac) {
        authentication_.validate_mac(number, encrypted, mac);
    }
    void notify_sch_started();

    /// On a client. On threads of their own, the channels are launched the start interval apart, and one that fails is
    /// done without; in turn, a failure is thrown.
    void start_all_sch(Launch launch, std::int32_t max);
    /// Starts them all in turn, on a thread of the cluster's.
    void start_thread() { thread_.start(); }
    bool is_finished() const noexcept { return thread_.is_run_done(); }
    void wait_for_all_sch_started(std::int32_t max);

    /// On a server: gives the connection to the first channel that takes it, or throws
    /// `KivpSecondaryChannelBindException`. A wrong proof is thrown, and tried on no further channel.
    void bind_transport(const BindRequest& request);
    void wait_for_all_sch_bound();
    /// Throws `ZeltIllegalStateException` unless all are bound.
    void start_all_sch_bound();
    void unbind_transports() noexcept;

    /// When one of the two waits last ended well.
    std::optional<Time> get_all_ready_time() const;

    void shutdown_sch(transport::CloseOptions options);
    void join_sch();
    /// Ends whatever still runs.
    void teardown();

    std::size_t get_channel_count() const noexcept { return channels_.size(); }
    std::size_t count_negotiated() const;
    void close_transports();
    bool are_transports_closed() const;
    /// Changes only the limits.
    void set_bwmgt(std::int64_t send_limit, std::int64_t recv_limit);
    /// True when any channel has taken a sample.
    bool record(bool force);
    void fill_transport_statistics(msg::KivpTransportStatistics& statistics) const;
    void set_channels_established_info(KivpProtocolChannelsEstablishedInfo& tcp,
                                       KivpProtocolChannelsEstablishedInfo& xarn,
                                       KivpProtocolChannelsEstablishedInfo& ws) const;

private:
    using Channel = KivpSessionSecondaryChannel;

    template <class Visit>
    void for_each_negotiated(Visit visit) const;
    std::size_t limit_of(std::int32_t max) const noexcept;
    void pause_between_starts() const;
    void set_all_ready();

    const KivpSessionIdentifier identifier_;
    ChannelHost& host_;
    const ClientInteraction& interaction_;
    KivpSessionSecondaryChannelAuthenticationHandler authentication_;
    std::vector<std::unique_ptr<Channel>> channels_;
    bool fixed_ = false;

    mutable std::mutex ready_mutex_;
    std::optional<Time> all_ready_time_;
    StartThread thread_;
};

}  // namespace _kiv::proto

#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "protocol/session/channel/channel.h"
#include "protocol/session/secondary/binding.h"
#include "protocol/session/secondary/start_thread.h"

namespace _kiv::proto {

class KivpSessionSecondaryChannelCluster;

/// One more connection of a negotiated session: a client opens it, a server binds one that it has accepted. The cluster
/// owns it. Starting, binding and shutting down may come from different threads, and exclude each other. It is tried
/// once, and others may look at its transport only when it is negotiated.
class KivpSessionSecondaryChannel final : public KivpSessionChannel,
                                          public ipc::RefusesTransfer<"_kiv::proto::KivpSessionSecondaryChannel"> {
public:
    using Cluster = KivpSessionSecondaryChannelCluster;
    enum class BindResult { kBound, kUnsuitable, kShutDown };

    KivpSessionSecondaryChannel(SecondaryChannelAddress address, ChannelHost& host, std::uint16_t number,
                                Cluster& cluster);

    bool is_primary() const noexcept override { return false; }
    bool is_secondary() const noexcept override { return true; }
    bool is_negotiated() const noexcept { return negotiated_; }

    /// On a client: connects, proves that it belongs to the session, and starts the threads. The server's refusal is a
    /// `KivpException` with its reason.
    void start();
    /// The same on a thread of the channel's own.
    void start_thread() { thread_.start(); }
    void stop_thread() { thread_.stop(); }
    void join_thread() { thread_.join(); }

    /// On a server: takes the connection if it is the one for this channel, answers it, and starts the threads. Throws
    /// for a wrong or missing proof.
    BindResult bind_transport(const BindRequest& request);
    /// For a channel that was bound in the listening process of a server that has several.
    void setup_and_start_bound();
    /// In such a server: leaves the connection to the process that has another copy of it.
    void unbind_transport() noexcept;

    // Both throw `KivpException` after the primary channel's time-out, or as soon as the wait has become hopeless.
    void wait_for_bound();
    void wait_for_started();

    /// Closes the transport, on either side. The channel cannot start or be bound afterwards.
    void shutdown(transport::CloseOptions options);
    void join();
    /// Ends the channel and all its threads at once, and tells nobody.
    void teardown();

private:
    enum class Purpose { kOpen, kShutdown, kJoin };
    class Acquisition;

    void setup_filters() override { create_pipeline_with_own_filters(); }

    void connect();
    void copy_primary_settings();
    void negotiate();
    void send_hello_msg();
    void recv_bind_resp();

    bool is_own_service(const transport::KivtTxCtrlEndPoint& end_point) const;
    bool may_bind(const BindRequest& request);
    void complete_bind(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point);

    void setup_and_start();
    void give_up() noexcept;
    void wait_until(const std::atomic<bool>& reached, const char* step);

    const SecondaryChannelAddress address_;
    Cluster& cluster_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool acquired_ = false;
    /// Shut down, or failed.
    bool closed_ = false;
    /// While a client waits for the server's greeting or answer, which a shutdown need not sit out.
    transport::KivtTxCtrlEndPoint* greeting_ = nullptr;

    std::atomic<bool> negotiated_ = false;
    std::atomic<bool> started_ = false;
    StartThread thread_;
};

}  // namespace _kiv::proto

/*
 * Takes one secondary channel from nothing to running and back. A client connects, receives the
 * WELCOME, sends a HELLO with its proof and reads the answer; a server checks an accepted
 * connection, takes it over and accepts it. Both paths end in `setup_and_start`, and a failure on
 * the way ends in `give_up`, which closes the channel for good. Starting, binding, shutting down
 * and tearing down exclude each other through `Acquisition`, while `negotiated_` and `started_`
 * tell waiting threads how far the channel has come.
 */
#include "protocol/session/secondary/secondary_channel.h"

#include "product/services/system.h"
#include "protocol/base/transport_exception.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/welcome.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/properties/session_properties.h"
#include "protocol/session/secondary/cluster.h"
#include "protocol/session/secondary/connector.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using _rt::KivSystem;
using Channel = KivpSessionSecondaryChannel;
using transport::KivtTxCtrlEndPoint;
using zelt::ScopeExit;
using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionSecondaryChannel";

/// The process that accepts and checks the connections of a server whose sessions run in others.
bool is_listening_process() {
    return KivSystem::is_multi_process() && KivSystem::is_primary_process();
}

// In a server of a single process both this and `is_listening_process` are false, so such a server
// checks proofs and also runs the channels.
bool is_child_process() {
    return KivSystem::is_multi_process() && !KivSystem::is_primary_process();
}

unsigned first_byte(zelt::ByteView bytes) {
    return bytes.empty() ? 0 : bytes.front();
}

}  // namespace

/// The sole use of the channel, for as long as it lives. False when that is refused because the channel is closed.
class Channel::Acquisition {
public:
    Acquisition(Channel& channel, Purpose purpose) : channel_(channel) {
        std::unique_lock lock(channel_.mutex_);
        // A shutdown marks the channel before it waits for its turn. Closing the end point that is
        // being greeted makes a blocked negotiation fail, so its thread lets go early instead of
        // waiting for the peer.
        if (purpose == Purpose::kShutdown) {
            channel_.closed_ = true;
            if (channel_.greeting_)
                channel_.greeting_->close();
        }
        channel_.changed_.wait(lock, [this] { return !channel_.acquired_; });
        // Only `kOpen` can be refused. If a start is waiting here when a shutdown marks the
        // channel, it wakes to find `closed_` set, and leaves `acquired_` false for the next in
        // line.
        held_ = channel_.acquired_ = purpose != Purpose::kOpen || !channel_.closed_;
    }

    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    ~Acquisition() {
        if (!held_)
            return;
        const std::lock_guard lock(channel_.mutex_);
        channel_.acquired_ = false;
        // `wait_until` sleeps on the same condition, so this also tells it that a start or a bind
        // has ended, well or badly.
        channel_.changed_.notify_all();
    }

    explicit operator bool() const noexcept { return held_; }

private:
    Channel& channel_;
    bool held_ = false;
};

KivpSessionSecondaryChannel::KivpSessionSecondaryChannel(SecondaryChannelAddress address, ChannelHost& host,
                                                         std::uint16_t number, Cluster& cluster)
    : KivpSessionChannel(host, number, host.is_server_side()),
      address_(std::move(address)),
      cluster_(cluster),
      thread_(kSource, [this] {
          // The failure ends here because nobody is there to catch it on this thread. A failed
          // negotiation has already closed the channel, and that is what `wait_for_started`
          // notices.
          try {
              start();
          } catch (const ZeltException& failure) {
              zelt_log_debug(kSource, "%s", failure.what());
          }
      }) {
    can_send_header_ = !host.get_properties().get_sch_option();
}

void KivpSessionSecondaryChannel::start() {
    const Acquisition acquisition(*this, Purpose::kOpen);
    if (!acquisition) {
        zelt_log_debug(kSource, "start skipped [cannot_acquired] (CH[%u]).", get_channel_id());
        return;
    }
    // An end point that is already there means that the channel has been started before.
    if (is_server_side() || has_end_point())
        throw ZeltIllegalStateException(kSource);
    zelt_ilog_debug(kSource, "CH[%u] : start ...", get_channel_id());

    // Destroyed before `acquisition`, so the cleanup runs while the channel is still held, and
    // waiters are woken after `closed_` is set.
    ScopeExit failed([this] { give_up(); });
    connect();
    copy_primary_settings();
    negotiate();
    setup_and_start();
    failed.dismiss();
    zelt_ilog_debug(kSource, "CH[%u] : negotiated.", get_channel_id());
}

void KivpSessionSecondaryChannel::connect() {
    const KivpSessionProperties& properties = host_.get_properties();
    const ClientInteraction& interaction = cluster_.get_interaction();
    std::optional<ChannelRoute> route = route_of(address_);
    if (!interaction.connector || !route)
        throw ZeltIllegalStateException(kSource);

    // A route without a host leads to the host of the primary connection.
    if (route->hostname.empty())
        route->hostname = properties.get_remote_host();
    try {
        end_point_ = interaction.connector->connect(*route, properties.get_connection_settings(), interaction);
    } catch (const ZeltException& failure) {
        channel_handler().on_connect_failed(*this, failure);
        throw;
    }
    channel_handler().on_connected(*this);
}

// Runs before the greeting, so that the settings are in place when negotiation begins. Recording
// is taken over only if the primary channel is recording at this moment.
void KivpSessionSecondaryChannel::copy_primary_settings() {
    const KivpSessionPrimaryChannel& primary = host_.get_primary_channel();
    set_transport_timeout(primary.get_transport_timeout(), 0);
    set_bwmgt(primary.get_bwmgt());
    if (primary.is_recording())
        start_recording(primary.get_recording_interval(), primary.get_statistics_listener());
}

void KivpSessionSecondaryChannel::negotiate() {
    // Publishes the end point to a shutdown on another thread. If that shutdown came first, it
    // found no pointer to close, so the close is made up for here; whichever comes first, the end
    // point gets closed.
    const auto expose = [this](KivtTxCtrlEndPoint* end_point) {
        const std::lock_guard lock(mutex_);
        greeting_ = end_point;
        if (closed_)
            end_point_->close();
    };
    try {
        expose(end_point_.get());
        // Withdrawn under the mutex on success and failure alike, so a shutdown cannot be using
        // the pointer once this is done.
        const ScopeExit hide([&] { expose(nullptr); });
        if (!end_point_->receive_welcome())
            throw_no_welcome(kSource);
        send_hello_msg();
        recv_bind_resp();
    } catch (const ZeltException& failure) {
        channel_handler().on_negotiate_failed(*this, failure);
        throw;
    }
    // From here on the cluster's statistics and limits reach this channel, so it is set only after
    // the server has accepted.
    negotiated_ = true;
    channel_handler().on_negotiated(*this);
}

void KivpSessionSecondaryChannel::send_hello_msg() {
    const auto hello = msg::KivpHelloMessage::create(msg::MessageLevel::kSession);
    // The server finds the session by this identifier.
    hello->set_secondary_channel_data1(cluster_.get_session_identifier().get_bytes());

    const ChannelProof proof = cluster_.query_mac(get_channel_id());
    zelt_log_debug(kSource, "send_hello_msg mac (encrypted=%zu[%02x], mac=%zu[%02x]).", proof.encrypted.size(),
                   first_byte(proof.encrypted), proof.mac.size(), first_byte(proof.mac));
    // Without a proof, as before the authentication is set up, the channel number is left at its
    // default too. `may_bind` then refuses the HELLO unless it runs in a child process.
    if (!proof.encrypted.empty() && !proof.mac.empty()) {
        hello->set_secondary_channel_value(get_channel_id());
        hello->set_secondary_channel_data2(proof.encrypted);
        hello->set_secondary_channel_data3(proof.mac);
    }
    hello->prepare();
    end_point_->send_msg(*hello);
}

// A refusal is thrown with the very reason that the server sent, for instance `kChannelShutDown`.
// The type has to be tested before the cast.
void KivpSessionSecondaryChannel::recv_bind_resp() {
    const msg::MessageRef<> answer = end_point_->receive_negotiation_message().message;
    if (!answer)
        throw transport::io::KivtIOException(kSource);
    if (!answer->is_response())
        throw KivpException(kSource, reason::kNegotiationFailed);
    if (const auto& response = msg::message_cast<msg::KivpResponseMessage>(*answer); response.has_error())
        throw KivpException(kSource, response.get_error_code());
}

KivpSessionSecondaryChannel::BindResult KivpSessionSecondaryChannel::bind_transport(const BindRequest& request) {
    const Acquisition acquisition(*this, Purpose::kOpen);
    if (!acquisition) {
        zelt_log_debug(kSource, "bind_transport skipped [cannot_acquired] (CH[%u]).", get_channel_id());
        return BindResult::kShutDown;
    }
    zelt_ilog_debug(kSource, "CH[%u] : bind ...", get_channel_id());
    // The connection stays with `accepted` until the check has passed. After a false or an
    // exception it is therefore still there for the next channel, or for the refusal.
    const bool binds = may_bind(request);
    if (binds)
        complete_bind(request.accepted.release_end_point());
    zelt_ilog_debug(kSource, "CH[%u] : bound : %d.", get_channel_id(), binds);
    return binds ? BindResult::kBound : BindResult::kUnsuitable;
}

// False lets the cluster try its next channel, while an exception ends the search.
bool KivpSessionSecondaryChannel::may_bind(const BindRequest& request) {
    const std::uint16_t number = get_channel_id();
    const bool has_proof = !request.encrypted.empty() && !request.mac.empty();
    if (!request.accepted.has_end_point())
        throw zelt::_rt::ZeltNullPointerException(kSource);
    if (!has_proof && !is_child_process())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    if (!is_server_side())
        throw ZeltIllegalStateException(kSource);
    // Comes before the proof, so that a proof is tried only on a channel that it could be for. A
    // HELLO for number 3 gets false from channels 1 and 2 and is checked by 3; number 0 passes at
    // the first free channel of the right service.
    if (has_end_point() || !is_own_service(*request.accepted.get_end_point()) ||
        (request.channel_number != 0 && request.channel_number != number))
        return false;

    if (!has_proof) {
        // The listening process has checked it.
        zelt_log_debug(kSource, "bind_transport ok_on_child_proc (ch=%u).", number);
        return true;
    }
    zelt_log_debug(kSource, "bind_transport validation_mac_for_new_sch (ch=%u) ...", number);
    cluster_.validate_mac(number, request.encrypted, request.mac);
    channel_handler().on_transport_bind_validated(*this);
    zelt_log_debug(kSource, "bind_transport check_ability_to_bind (ch=%u) ...", number);
    // The handler can still decline after a valid proof, and the cluster then goes on to the next
    // channel.
    if (!channel_handler().can_bind_transport(*this, address_))
        return false;
    zelt_log_debug(kSource, "bind_transport ok (ch=%u).", number);
    return true;
}

bool KivpSessionSecondaryChannel::is_own_service(const KivtTxCtrlEndPoint& end_point) const {
    // The order matters if several kinds are set: xarn is tested first, then the two WebSocket
    // kinds, then plain TCP.
    if (address_.xarn)
        return end_point.xarn_bound_to_port(address_.port, address_.xarn_port);
    if (address_.wss || address_.ws)
        return end_point.ws_bound_to_port(address_.port);
    if (address_.tcp)
        return end_point.tcp_bound_to_port(address_.port);
    throw ZeltIllegalStateException(kSource);
}

void KivpSessionSecondaryChannel::complete_bind(std::unique_ptr<KivtTxCtrlEndPoint> end_point) {
    end_point_ = std::move(end_point);
    // The connection now belongs to this channel, so a failure from here on must close it.
    // `bind_secondary` finds no transport any more and sends no second answer.
    ScopeExit failed([this] { give_up(); });
    channel_handler().on_transport_bound(*this, address_);
    zelt_log_debug(kSource, "bind_transport sch_bound (ch=%u).", get_channel_id());
    channel_handler().on_transport_timeout_set(*this, get_transport_timeout());
    channel_handler().on_bwmgt_set(*this, get_bwmgt());

    // Before there is a sender that could overtake it.
    send_bind_resp(*end_point_, reason::kNone);
    negotiated_ = true;
    // The listening process leaves the channel bound but not started, which satisfies
    // `wait_for_bound` and not `wait_for_started`.
    if (!is_listening_process())
        setup_and_start();
    failed.dismiss();
}

void KivpSessionSecondaryChannel::setup_and_start_bound() {
    const Acquisition acquisition(*this, Purpose::kOpen);
    // Tested after the acquisition, so that a bind in progress has finished and may have started
    // the channel. It also comes before the test for a closed channel, so one that has already run
    // is no error.
    if (started_)
        return;
    if (!acquisition || !is_server_side() || !negotiated_)
        throw ZeltIllegalStateException(kSource);
    ScopeExit failed([this] { give_up(); });
    setup_and_start();
    failed.dismiss();
}

void KivpSessionSecondaryChannel::setup_and_start() {
    setup();
    KivpSessionChannel::start();
    cluster_.notify_sch_started();
    // Set last, since `wait_for_started` returns as soon as it sees it.
    started_ = true;
}

/// The end point and the stages stay, since the bonding filter and the statistics may be looking at them.
void KivpSessionSecondaryChannel::give_up() noexcept {
    // Cleared first, so that the cluster's visits pass over the channel while it is taken apart.
    negotiated_ = false;
    try {
        KivpSessionChannel::teardown();
        close_end_point(true, {.in_error = true});
        // Once it is bonded it may have taken messages, which are now missing from the stream.
        if (is_bonded()) {
            host_.on_transport_failure(reason::kTransportFailed);
            on_transport_failure(reason::kTransportFailed, FailedChannel::kThis);
        }
    } catch (...) {
        report_current_exception(kSource);
    }
    // Outside the `try`, so that the channel is closed even when the cleanup fails. Later starts
    // and binds are then refused, and waiters give up instead of using their whole timeout.
    const std::lock_guard lock(mutex_);
    closed_ = true;
}

void KivpSessionSecondaryChannel::unbind_transport() noexcept {
    try {
        // With a single process the handler hears of the unbinding from `shutdown` instead, so the
        // two conditions have to stay opposites.
        if (!KivSystem::is_multi_process()) {
            zelt_log_debug(kSource, "unbind_transport skipped [no_use_process_sep].");
        } else if (!is_server_side() || !negotiated_) {
            zelt_log_debug(kSource, "unbind_transport skipped [transport_not_bound].");
        } else {
            channel_handler().on_transport_unbound(*this, address_);
            just_close_transport();
        }
    } catch (...) {
        report_current_exception(kSource);
    }
}

void KivpSessionSecondaryChannel::wait_for_bound() {
    wait_until(negotiated_, "bind");
}

void KivpSessionSecondaryChannel::wait_for_started() {
    wait_until(started_, "start");
}

void KivpSessionSecondaryChannel::wait_until(const std::atomic<bool>& reached, const char* step) {
    const std::chrono::seconds timeout(host_.get_primary_channel().get_transport_timeout());
    const auto start = transport::Clock::now();
    // A timeout of 0 sets no limit, and the wait then ends only by success, closing or an abort.
    const auto is_hopeless = [&] {
        return closed_ || host_.is_aborted() || (timeout.count() != 0 && transport::Clock::now() - start >= timeout);
    };

    std::unique_lock lock(mutex_);
    // An abort or the passing of time need not signal the condition, so the sleep is cut into
    // pieces of at most `kLongestWait`.
    while (!reached && !is_hopeless())
        changed_.wait_for(lock, filter::kLongestWait);
    // Looked at once more, so that a step completed just as the time ran out still counts.
    if (reached)
        return;
    zelt_log_info(kSource, "A transport timeout met in waiting for a secondary channel to %s (CH=%u).", step,
                  get_channel_id());
    throw KivpException(kSource, reason::kEndPointFailed);
}

void KivpSessionSecondaryChannel::shutdown(transport::CloseOptions options) {
    const Acquisition acquisition(*this, Purpose::kShutdown);
    zelt_ilog_debug(kSource, "CH[%u] : shutdown ...", get_channel_id());
    // There is nothing to close in an orderly way, but the acquisition has already marked the
    // channel, so it can no longer be started or bound.
    if (!negotiated_) {
        zelt_log_debug(kSource, "shutdown skipped [not_established] (CH[%u], %p).", get_channel_id(),
                       static_cast<void*>(get_end_point()));
        return;
    }

    channel_handler().on_shutting_down(*this);
    if (is_server_side() && !KivSystem::is_multi_process())
        channel_handler().on_transport_unbound(*this, address_);
    try {
        // The handler hears of either a failed or a completed shutdown, and of the latter only
        // once the threads have been told to stop.
        close_end_point(true, options);
    } catch (const ZeltException& failure) {
        channel_handler().on_shutdown_failed(*this, failure);
        throw;
    }
    stop_threads();
    channel_handler().on_shutdown(*this);
    zelt_ilog_debug(kSource, "CH[%u] : shutdown.", get_channel_id());
}

void KivpSessionSecondaryChannel::join() {
    // Must come before the acquisition. The start thread needs the channel itself, so holding it
    // while joining would leave both waiting for each other.
    join_thread();
    // On a server a connection may be arriving just now.
    const Acquisition acquisition(*this, Purpose::kJoin);
    KivpSessionChannel::join();
}

void KivpSessionSecondaryChannel::teardown() {
    {
        // Given back before the join for the same reason. The start thread then gets its turn, is
        // refused because the channel is closed, and ends.
        const Acquisition acquisition(*this, Purpose::kShutdown);
        KivpSessionChannel::teardown();
    }
    join_thread();
}

}  // namespace _kiv::proto

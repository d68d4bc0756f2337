/*
 * Runs the secondary channels of one session as a group. Channels are added while the session
 * negotiates; then a client starts them and waits until they have started, while a server, once
 * the list is fixed, offers arriving connections to them and waits until they are bound. Either
 * wait, when it succeeds, notes the time at which the group was ready. Limits, statistics and
 * `close_transports` pass over channels that are not negotiated, whereas shutting down, joining
 * and tearing down go over the whole list and the cluster's own thread.
 */
#include "protocol/session/secondary/cluster.h"

#include <algorithm>
#include <thread>

#include "protocol/session/channel/established_info.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionSecondaryChannelCluster";

constexpr std::size_t kMostChannels = 65'534;

}  // namespace

// The thread's function captures `this` but runs only after `start_thread`, so it finds the
// channels that were added in between.
KivpSessionSecondaryChannelCluster::KivpSessionSecondaryChannelCluster(KivpSessionIdentifier identifier,
                                                                       ChannelHost& host,
                                                                       const ClientInteraction& interaction)
    : identifier_(std::move(identifier)),
      host_(host),
      interaction_(interaction),
      thread_(kSource, [this] { start_all_sch(Launch::kInTurn, kAllChannels); }) {}

void KivpSessionSecondaryChannelCluster::add_sch(const SecondaryChannelAddress& address) {
    if (fixed_ || channels_.size() == kMostChannels)
        throw ZeltIllegalStateException(kSource);
    // The first channel finds an empty list and gets 1. The check above keeps the highest number
    // at 65534, so the cast loses nothing.
    const auto number = static_cast<std::uint16_t>(channels_.size() + 1);
    channels_.push_back(std::make_unique<Channel>(address, host_, number, *this));
    host_.get_channel_handler().on_sch_registered(*channels_.back(), address);
}

void KivpSessionSecondaryChannelCluster::fix_sch() {
    fixed_ = true;
    zelt_log_debug(kSource, "fix_sch done.");
}

// Each channel calls this once it runs. Under the option, content is taken off the primary channel
// no sooner than there is a secondary one to carry it.
void KivpSessionSecondaryChannelCluster::notify_sch_started() {
    if (host_.get_properties().get_sch_option())
        host_.get_primary_channel().disable_can_send_content();
}

// A `max` of 4 leaves 3 secondary channels beside the primary one, and 1 leaves none. Zero and
// negative values mean the whole list.
std::size_t KivpSessionSecondaryChannelCluster::limit_of(std::int32_t max) const noexcept {
    return max > 0 ? static_cast<std::size_t>(max - 1) : channels_.size();
}

void KivpSessionSecondaryChannelCluster::pause_between_starts() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(host_.get_properties().get_sch_start_interval()));
}

void KivpSessionSecondaryChannelCluster::start_all_sch(Launch launch, std::int32_t max) {
    const bool in_turn = launch == Launch::kInTurn;
    zelt_log_debug(kSource, "start_all_sch %d, max=%zu, interval=%u msec ...", in_turn, limit_of(max),
                   host_.get_properties().get_sch_start_interval());
    // With 3 channels, a `max` of 10 gives a limit of 9, which is cut to 3 so that the span stays
    // within the list.
    const std::size_t count = std::min(limit_of(max), channels_.size());
    for (const auto& channel : std::span(channels_).first(count)) {
        if (in_turn) {
            // Runs the whole negotiation on this thread. An exception leaves the loop, and the
            // channels after this one are not started.
            channel->start();
        } else {
            channel->start_thread();
            pause_between_starts();
        }
    }
    zelt_log_debug(kSource, "start_all_sch done (%d, start=%zu).", in_turn, count);
}

void KivpSessionSecondaryChannelCluster::wait_for_all_sch_started(std::int32_t max) {
    zelt_log_debug(kSource, "wait_for_all_sch_started max=%zu ...", limit_of(max));
    const std::size_t count = std::min(limit_of(max), channels_.size());
    // The channels are waited for one after another, and each wait measures its own timeout from
    // its own beginning. The first failure is thrown, and the ready time then stays unset or as it
    // was.
    std::ranges::for_each(std::span(channels_).first(count), &Channel::wait_for_started);
    set_all_ready();
    zelt_log_debug(kSource, "wait_for_all_sch done (wait=%zu).", count);
}

void KivpSessionSecondaryChannelCluster::bind_transport(const BindRequest& request) {
    if (!fixed_)
        throw ZeltIllegalStateException(kSource);
    // One closed channel is enough to set the flag: if channel 1 is shut down and channel 2 is
    // merely unsuitable, the exception still reports a shutdown.
    bool cannot_acquire = false;
    for (const auto& channel : channels_) {
        const Channel::BindResult result = channel->bind_transport(request);
        if (result == Channel::BindResult::kBound)
            return;
        cannot_acquire |= result == Channel::BindResult::kShutDown;
    }
    throw KivpSecondaryChannelBindException(kSource, cannot_acquire);
}

void KivpSessionSecondaryChannelCluster::wait_for_all_sch_bound() {
    std::ranges::for_each(channels_, &Channel::wait_for_bound);
    set_all_ready();
}

void KivpSessionSecondaryChannelCluster::start_all_sch_bound() {
    for (const auto& channel : channels_) {
        // Returns at once for a channel that was started when it was bound, though the pause
        // follows all the same.
        channel->setup_and_start_bound();
        pause_between_starts();
    }
}

void KivpSessionSecondaryChannelCluster::unbind_transports() noexcept {
    std::ranges::for_each(channels_, &Channel::unbind_transport);
}

void KivpSessionSecondaryChannelCluster::set_all_ready() {
    const std::lock_guard lock(ready_mutex_);
    all_ready_time_ = std::chrono::system_clock::now();
}

std::optional<KivpSessionSecondaryChannelCluster::Time> KivpSessionSecondaryChannelCluster::get_all_ready_time() const {
    const std::lock_guard lock(ready_mutex_);
    return all_ready_time_;
}

void KivpSessionSecondaryChannelCluster::shutdown_sch(transport::CloseOptions options) {
    // Each channel is marked closed before its start thread is stopped, so a start that has not
    // begun yet is skipped instead of opening a new connection.
    for (const auto& channel : channels_)
        channel->shutdown(options);
    std::ranges::for_each(channels_, &Channel::stop_thread);
    thread_.stop();
}

void KivpSessionSecondaryChannelCluster::join_sch() {
    // The cluster's thread goes first because it is the one that may still be starting channels in
    // turn.
    thread_.join();
    std::ranges::for_each(channels_, &Channel::join);
}

void KivpSessionSecondaryChannelCluster::teardown() {
    // Closing the channels first makes the starts that remain on the cluster's thread return
    // early, so the join below does not sit through new negotiations.
    std::ranges::for_each(channels_, &Channel::teardown);
    thread_.join();
}

/// The transport of any other may be changing on the thread that starts or binds it.
template <class Visit>
void KivpSessionSecondaryChannelCluster::for_each_negotiated(Visit visit) const {
    for (const auto& channel : channels_) {
        if (channel->is_negotiated())
            visit(*channel);
    }
}

std::size_t KivpSessionSecondaryChannelCluster::count_negotiated() const {
    return static_cast<std::size_t>(std::ranges::count_if(channels_, &Channel::is_negotiated));
}

void KivpSessionSecondaryChannelCluster::close_transports() {
    for_each_negotiated([](Channel& channel) { channel.just_close_transport(); });
}

bool KivpSessionSecondaryChannelCluster::are_transports_closed() const {
    // A channel that is not negotiated counts as closed, and so does an empty list.
    return std::ranges::all_of(
        channels_, [](const auto& channel) { return !channel->is_negotiated() || channel->is_transport_closed(); });
}

void KivpSessionSecondaryChannelCluster::set_bwmgt(std::int64_t send_limit, std::int64_t recv_limit) {
    // Starting from the primary channel's settings keeps the fields other than the two limits in
    // step with it.
    transport::BandwidthSettings settings = host_.get_primary_channel().get_bwmgt();
    settings.send_limit = send_limit;
    settings.recv_limit = recv_limit;
    for_each_negotiated([&](Channel& channel) { channel.set_bwmgt(settings); });
}

bool KivpSessionSecondaryChannelCluster::record(bool force) {
    bool sampled = false;
    for_each_negotiated([&](Channel& channel) { sampled |= channel.record(force).sampled; });
    return sampled;
}

void KivpSessionSecondaryChannelCluster::fill_transport_statistics(msg::KivpTransportStatistics& statistics) const {
    for_each_negotiated([&](const Channel& channel) { channel.get_transport_statistics(statistics); });
}

void KivpSessionSecondaryChannelCluster::set_channels_established_info(KivpProtocolChannelsEstablishedInfo& tcp,
                                                                       KivpProtocolChannelsEstablishedInfo& xarn,
                                                                       KivpProtocolChannelsEstablishedInfo& ws) const {
    for_each_negotiated([&](const Channel& channel) {
        // Whatever is bound to neither of the first two kinds is counted under `ws`.
        KivpProtocolChannelsEstablishedInfo& info = channel.is_tcp_bound() ? tcp : channel.is_xarn_bound() ? xarn : ws;
        // The name comes from the first channel counted, so this test has to precede
        // `add_channel`.
        if (info.get_count() == 0)
            info.get_name() = channel.get_connection_text().kind;
        info.add_channel();
    });
}

}  // namespace _kiv::proto

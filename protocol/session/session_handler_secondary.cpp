// The session handler's part in the life of a session's secondary channels.

#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/negotiation/negotiation.h"
#include "protocol/session/secondary/cluster.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using Cluster = KivpSessionSecondaryChannelCluster;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

}  // namespace

void KivpSessionHandler::create_sch_cluster(const SecondaryChannelOffer& offer) {
    if (sch_cluster_)
        throw ZeltIllegalStateException(kSource);
    bonding_filter_ = filter::KivpSessionChannelBondingFilter::create(*this);
    sch_cluster_ = std::make_unique<Cluster>(offer.identifier.value(), *this, interaction_);
    for (const SecondaryChannelAddress& address : offer.channels)
        sch_cluster_->add_sch(address);
    sch_cluster_->fix_sch();
    give_data_key_to_cluster();
}

void KivpSessionHandler::give_data_key_to_cluster() {
    if (get_data_key().empty())
        zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource);
    sch_cluster_->setup_authentication(get_data_key());
}

Cluster& KivpSessionHandler::require_sch_cluster() const {
    if (!sch_cluster_)
        throw ZeltIllegalStateException(kSource);
    return *sch_cluster_;
}

void KivpSessionHandler::start_sch_cluster() {
    Cluster& cluster = require_sch_cluster();
    zelt_log_debug(kSource, "start_sch_cluster (server=%d, wait_for_secondaries=%d, ipc_secondary=%d) ...",
                   is_server_side(), properties_->get_wait_for_secondaries(), privsep_.is_in_child());
    if (!is_server_side())
        cluster.start_all_sch(Cluster::Launch::kOwnThreads,
                              static_cast<std::int32_t>(properties_->get_sch_start_limit()));
    else if (!privsep_.is_in_child())
        cluster.start_all_sch_bound();

    if (properties_->get_wait_for_secondaries()) {
        zelt_log_debug(kSource, "start_sch_cluster wait_for_sch_started ...");
        cluster.wait_for_all_sch_started(Cluster::kAllChannels);
    }
    zelt_log_debug(kSource, "start_sch_cluster done.");
}

void KivpSessionHandler::bind_secondary_channel(const BindRequest& request) {
    if (privsep_.is_in_parent())
        throw ipc::KivInterProcessException(kSource);
    require_sch_cluster().bind_transport(request);
}

void KivpSessionHandler::shutdown_sch(transport::CloseOptions options) {
    if (!sch_cluster_)
        return;
    sch_cluster_->shutdown_sch(options);
    bonding_filter_->stop();
}

void KivpSessionHandler::join_sch() {
    if (!sch_cluster_)
        return;
    sch_cluster_->join_sch();
    bonding_filter_->join();
}

/// The threads of bonded channels call each other's, so all must have ended before the first is destroyed.
void KivpSessionHandler::teardown_sch() noexcept {
    try {
        bonding_filter_->stop_and_mark();
        sch_cluster_->teardown();
        primary_channel_->teardown();
        bonding_filter_->join();
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

}  // namespace _kiv::proto

#include "operation/remove/node/in_point.h"

#include <initializer_list>

#include "operation/remove/node/statistics.h"
#include "protocol/session/session.h"

namespace _kiv::node {
namespace {

constexpr char kSource[] = "_kiv::node::KivnInPointRemove";
constexpr std::chrono::milliseconds kLongestWait{16};

}  // namespace

KivnInPointRemove::KivnInPointRemove(Parts parts) : parts_(std::move(parts)) {}

KivnInPointRemove::~KivnInPointRemove() = default;

void KivnInPointRemove::run() {
    require_parts();
    const std::initializer_list<driver::Driver*> drivers = {parts_.initiator.get(), parts_.responder.get()};

    parts_.server_session->start();
    parts_.client_session->start();
    for (driver::Driver* driver : drivers)
        driver->start();

    for (driver::Driver* driver : drivers) {
        while (driver->is_running())
            driver->wait_while_running(kLongestWait);
    }

    for (driver::Driver* driver : drivers)
        driver->join();
    // Both first, so that neither takes the other's end for a failure.
    const auto sessions = {parts_.client_session.get(), parts_.server_session.get()};
    for (proto::KivpSession* session : sessions)
        session->no_further_op();
    for (proto::KivpSession* session : sessions) {
        session->shutdown(false);
        session->join();
    }
}

KivnPoint::Reason KivnInPointRemove::get_result_reason() const {
    require_parts();
    const Reason reason = parts_.initiator->get_result_reason();
    return reason != reason::kNone ? reason : parts_.responder->get_result_reason();
}

void KivnInPointRemove::collect_statistics(KivnPointStatistics& statistics) const {
    require_parts();
    auto& own = dynamic_cast<KivnInPointRemoveStatistics&>(statistics);
    own.client_session.collect(*parts_.client_session);
    own.server_session.collect(*parts_.server_session);
    own.drivers.collect(*parts_.initiator);
    own.drivers.collect(*parts_.responder);
}

void KivnInPointRemove::require_parts() const {
    if (!parts_.initiator || !parts_.responder || !parts_.client_session || !parts_.server_session)
        zelt::_rt::throw_internal_error(kSource);
}

}  // namespace _kiv::node

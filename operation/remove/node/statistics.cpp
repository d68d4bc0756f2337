#include "operation/remove/node/statistics.h"

#include <cstdio>

#include "operation/remove/initiator/driver.h"
#include "operation/remove/responder/driver.h"
#include "protocol/session/session.h"

namespace _kiv::node {

using driver::remove::KivdrInitiator;
using driver::remove::KivdrResponder;

void SessionTraffic::collect(const proto::KivpSession& session) {
    transport = session.get_transport_statistics();
    messages = session.get_statistics();
}

void SessionTraffic::print() const {
    transport.print();
    messages.dump();
}

void RemoveDriverStatistics::collect(const driver::Driver& driver) {
    if (const auto* as_initiator = dynamic_cast<const KivdrInitiator*>(&driver))
        as_initiator->get_statistics(initiator);
    else if (const auto* as_responder = dynamic_cast<const KivdrResponder*>(&driver))
        as_responder->get_statistics(responder);
}

void RemoveDriverStatistics::print() const {
    initiator.print();
    responder.print();
}

void KivnEndPointRemoveStatistics::print() const {
    session.print();
    drivers.print();
}

void KivnInPointRemoveStatistics::print() const {
    std::puts("Client session statistics:");
    client_session.print();
    std::puts("Server session statistics:");
    server_session.print();
    drivers.print();
}

}  // namespace _kiv::node

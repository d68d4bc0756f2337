#pragma once

// What the points of a remove print for an investigation.

#include "operation/endpoints/point.h"
#include "operation/remove/driver/statistics.h"
#include "protocol/messages/transport_statistics.h"
#include "protocol/session/statistics.h"

namespace _kiv::proto {
class KivpSession;
}

namespace _kiv::driver {
class Driver;
}

namespace _kiv::node {

struct SessionTraffic {
    void collect(const proto::KivpSession& session);
    void print() const;

    proto::msg::KivpTransportStatistics transport;
    proto::SessionStatistics messages;
};

/// The part of a role that no driver has stays at 0.
struct RemoveDriverStatistics {
    void collect(const driver::Driver& driver);
    void print() const;

    driver::remove::KivdrInitiatorStatistics initiator;
    driver::remove::KivdrResponderStatistics responder;
};

class KivnEndPointRemoveStatistics final : public KivnPointStatistics {
public:
    void print() const override;

    SessionTraffic session;
    RemoveDriverStatistics drivers;
};

class KivnInPointRemoveStatistics final : public KivnPointStatistics {
public:
    void print() const override;

    SessionTraffic client_session;
    SessionTraffic server_session;
    RemoveDriverStatistics drivers;
};

}  // namespace _kiv::node

#pragma once

#include <memory>

#include "operation/driver/driver.h"
#include "operation/endpoints/point.h"

namespace _kiv::proto {
class KivpSession;
}

namespace _kiv::node {

/// Runs both sides of one remove inside one process, over the two ends of one exchange. A subclass negotiates those,
/// loads the drivers on them and numbers the operation. Only `run` does anything, and only the drivers end it.
class KivnInPointRemove : public KivnPoint {
public:
    /// In the order in which each is needed by the next.
    struct Parts {
        /// Whatever the others borrow: the operations' handlers, the interceptors, the loopback.
        std::shared_ptr<void> support = {};
        std::unique_ptr<driver::KivdInitiator> initiator;
        std::unique_ptr<driver::KivdResponder> responder;
        std::unique_ptr<proto::KivpSession> client_session;
        std::unique_ptr<proto::KivpSession> server_session;
    };

    ~KivnInPointRemove() override;

    /// Throws `ZeltIllegalStateException` when a session or a driver is missing.
    void run() override;
    /// The initiator's, or else the responder's.
    Reason get_result_reason() const override;
    /// Takes a `KivnInPointRemoveStatistics`.
    void collect_statistics(KivnPointStatistics& statistics) const override;

    void prepare() override {}
    bool poll() override { return false; }
    void finish() override {}
    void stop(Reason, KivnAbortOptions = {}) override {}
    void abort(Reason, KivnAbortOptions = {}) override {}

protected:
    explicit KivnInPointRemove(Parts parts);

private:
    void require_parts() const;

    const Parts parts_;
};

}  // namespace _kiv::node

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "operation/endpoints/end_point.h"
#include "operation/remove/session/request_properties.h"

namespace _kiv::proto {
class DriverCallbacks;
class KivpServerSession;
class KivpSessionNegotiationIntercepter;
class KivpSessionProperties;
}  // namespace _kiv::proto

namespace _kiv::driver {
class Driver;
}

namespace _kiv::driver::remove::session {
class KivdRemoveSessionOperationHandler;
class KivdrSessionNegotiationIntercepter;
}  // namespace _kiv::driver::remove::session

namespace _kiv::node {

class KivnRemoveHandlers;
class KivnRemoveListeners;

/// Carries one remove from start to end on one side of a session. The client gets the responder driver, which answers
/// for every entry; the serving side gets the initiator driver, which finds and removes them.
///
/// `stop` waits for the driver's threads, so a listener or handler may call only `abort`.
class KivnEndPointRemove final : public KivnEndPoint {
public:
    using Handler = driver::remove::session::KivdRemoveSessionOperationHandler;
    using Interceptor = driver::remove::session::KivdrSessionNegotiationIntercepter;
    /// Makes the server session over an accepted connection, from just these two and whatever it authenticates with.
    using OpenSession = std::function<std::unique_ptr<proto::KivpServerSession>(
        std::unique_ptr<proto::KivpSessionProperties>, proto::KivpSessionNegotiationIntercepter&)>;

    /// The client's: connects, logs in and has the request accepted. Either set may be null; what it points to must
    /// outlive the end point. A failure of the connection or the protocol is a `KivnException` with that cause.
    static std::unique_ptr<KivnEndPointRemove> build_end_point(const KivnInitiatorRemoveProperties& request,
                                                               std::unique_ptr<KivnRemoveListeners> listeners,
                                                               std::unique_ptr<KivnRemoveHandlers> handlers);

    /// The serving side's: negotiates one accepted connection and its request, in the only order that keeps the
    /// client's options. What is left to do is `apply_access_rights`, if wanted, and `run`. Fails as the client's does.
    static std::unique_ptr<KivnEndPointRemove> accept(const KivnResponderProperties& properties,
                                                      std::unique_ptr<proto::KivpSessionProperties> session_properties,
                                                      const OpenSession& open);

    /// A client's further operation on a running session, which has accepted the handler.
    static std::unique_ptr<KivnEndPointRemove> create_further(proto::KivpSession& session, Interceptor& interceptor,
                                                              std::shared_ptr<Handler> handler,
                                                              const KivnInitiatorRemoveProperties& request);

    // For an operation that the session has accepted: with a session of its own, and with one that outlives it.
    KivnEndPointRemove(Side side, std::unique_ptr<proto::KivpSession> session, std::unique_ptr<Interceptor> interceptor,
                       std::shared_ptr<Handler> handler, const KivnProperties& properties);
    KivnEndPointRemove(Side side, proto::KivpSession& session, Interceptor& interceptor,
                       std::shared_ptr<Handler> handler, const KivnProperties& properties);
    /// Stops an operation that has not been closed.
    ~KivnEndPointRemove() override;

    std::uint16_t get_opseq() const override;

    // The first two throw `KivnException` when the driver or the session cannot be started.
    void run() override;
    void prepare() override;
    bool poll() override;
    void finish() override;
    /// The end point's own reason or the driver's; or else that of the last file that failed, or of the first that was
    /// passed over.
    Reason get_result_reason() const override;

    // Before the start these keep it from removing anything, and after the end they change nothing.
    void stop(Reason reason, KivnAbortOptions options = {}) override;
    void abort(Reason reason, KivnAbortOptions options = {}) override;

    void collect_statistics(KivnPointStatistics& statistics) const override;
    void report_statistics() const override;

    proto::KivpSession& get_session() const override { return session_; }
    bool has_initiator_driver() const override;
    bool has_responder_driver() const override;

private:
    struct Abort {
        Reason reason;
        std::chrono::steady_clock::time_point time;
    };

    proto::KivpSessionOperationHandler& get_operation() const override;
    Account report_app_stat() const override;

    driver::Driver* get_driver() const;

    // With `course_mutex_` held.
    proto::DriverCallbacks& setup_drivers();
    void start();
    bool watch();
    void hang_up_if_abort_is_overdue();
    void close();
    void close_unstarted();

    // Each is used by those below it, and so is destroyed after them.
    const driver::DriverSettings driver_settings_;
    const std::shared_ptr<Handler> handler_;
    const std::unique_ptr<Interceptor> own_interceptor_;
    std::unique_ptr<driver::Driver> driver_;
    const std::unique_ptr<proto::KivpSession> own_session_;
    Interceptor& interceptor_;
    proto::KivpSession& session_;

    /// Held by whoever takes the operation along its course, so that it is started and closed once.
    std::mutex course_mutex_;
    bool started_ = false;
    std::atomic<bool> ended_ = false;
    /// Makes sure that an abort either finds the driver, or is found by it.
    mutable std::mutex driver_mutex_;
    std::optional<Abort> first_abort_;
};

}  // namespace _kiv::node

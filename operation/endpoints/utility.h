#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operation/driver/node_sets.h"
#include "operation/endpoints/initiator_properties.h"
#include "protocol/base/reason.h"
#include "protocol/session/properties/session_properties.h"

namespace _kiv::proto {
class KivpSession;
class KivpSessionNegotiationIntercepter;
}  // namespace _kiv::proto

namespace _kiv::node {

class KivnPoint;

/// Turns a node's properties into a session, and describes a session in the words of the statistics record.
class KivnEndPointUtility {
public:
    using SessionProperties = std::unique_ptr<proto::KivpSessionProperties>;

    /// Which of an operation's own data are checked by a digest.
    struct DigestUse {
        bool chunk = false;
        bool file = false;
    };

    // A name or level that the protocol does not have is a `KivnException`.
    static SessionProperties create_session_properties(std::uint8_t app_type, const KivnInitiatorProperties& properties,
                                                       const KivnHandlers& handlers);
    /// The serving side's. Its program adds what only it knows, such as whether it shows a host key.
    static SessionProperties create_session_properties(const KivnResponderProperties& properties);

    /// Connects the transport that the properties name; the session has yet to negotiate. Throws `KivnException`.
    static std::unique_ptr<proto::KivpSession> create_session(const KivnInitiatorProperties& properties,
                                                              const KivnListeners& listeners,
                                                              const KivnHandlers& handlers,
                                                              SessionProperties session_properties,
                                                              proto::KivpSessionNegotiationIntercepter& interceptor);

    /// What the stored signal aborts an operation with; 0 when there is none that does.
    static proto::Reason abort_reason_for_signal() noexcept;

    // What cannot be found out is logged, and reads "Unknown".
    static std::string describe_user(const proto::KivpSession& session);
    static std::string describe_transport_encoding(const proto::KivpSession& session);
    static std::string describe_cipher(const proto::KivpSession& session);
    static std::string describe_digest(const proto::KivpSession& session, DigestUse use);
    static std::string describe_compression(const proto::KivpSession& session);
    /// "TCP" for one channel, "TCP/Xarn(3)" for four.
    static std::string describe_channels(const proto::KivpSession& session);

    /// The record of a run that failed before it had an end point, if records are wanted.
    static void record_failure_statistics(const KivnInitiatorProperties& properties, proto::Reason reason) noexcept;

    /// Operation numbers wrap round, and skip 0.
    static constexpr std::uint16_t next_sequence(std::uint16_t value) noexcept {
        return value == UINT16_MAX ? 1 : static_cast<std::uint16_t>(value + 1);
    }
};

/// Aborts the point, once, when the stored signal asks for that; a hang-up gets its default action.
void check_signal_and_abort(KivnPoint& point);

}  // namespace _kiv::node

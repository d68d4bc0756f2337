#pragma once

// How a server turns an accepted connection into a secondary channel of a session that it runs already.

#include <cstdint>

#include "protocol/base/exception.h"
#include "runtime/core/bytes.h"

namespace _kiv::transport {
class KivtEndPoint;
}

namespace _kiv::proto {

class KivpSessionPrimaryChannel;

namespace msg {
class KivpHelloMessage;
}

/// An accepted connection, and what its HELLO claims.
struct BindRequest {
    /// The channel that binds the connection takes it from here, and answers the HELLO.
    KivpSessionPrimaryChannel& accepted;
    /// 0 for any.
    std::uint16_t channel_number = 0;
    zelt::ByteView encrypted = {};
    zelt::ByteView mac = {};
};

/// No channel of the session has taken the connection.
class KivpSecondaryChannelBindException
    : public zelt::_rt::ExceptionType<"_kiv::proto::KivpSecondaryChannelBindException", KivpException,
                                      KivpSecondaryChannelBindException> {
public:
    KivpSecondaryChannelBindException() = default;
    /// After the flag come a message, a cause, both or neither.
    template <class... Details>
    KivpSecondaryChannelBindException(zelt::_rt::Origin origin, bool cannot_acquire, const Details&... details)
        : ExceptionType(origin, details...), cannot_acquire_(cannot_acquire) {}

    /// Whether one of them had been shut down.
    bool get_cannot_acquire() const noexcept { return cannot_acquire_; }
    void clear_cannot_acquire() noexcept { cannot_acquire_ = false; }

private:
    bool cannot_acquire_ = false;
};

/// The connection has asked to be a secondary channel, and so opens no session. The reason is 0 when it was bound.
using KivpSecondaryChannelBoundException =
    zelt::_rt::ExceptionType<"_kiv::proto::KivpSecondaryChannelBoundException", KivpException>;

/// Offers the connection to the registered session that the HELLO names, and returns what its peer was answered.
Reason bind_secondary(KivpSessionPrimaryChannel& accepted, const msg::KivpHelloMessage& hello) noexcept;
/// The answer to a secondary channel's HELLO; 0 accepts it.
void send_bind_resp(transport::KivtEndPoint& end_point, Reason result);

}  // namespace _kiv::proto

#pragma once

// What the process's registry of sessions holds. Its operations are the static ones of `KivpSession`.

#include <memory>

#include "protocol/session/session_identifier.h"

namespace _kiv::proto {

struct BindRequest;

/// The owner of a serving session, as the threads that accept connections see it.
class RegisteredEndPoint {
public:
    virtual ~RegisteredEndPoint() = default;

    /// Null when its session has no secondary channels. It does not change while the end point is registered.
    virtual const KivpSessionIdentifier* get_session_identifier() const = 0;
    /// See `KivpSession::bind_secondary`.
    virtual void add_secondary_channel(const BindRequest& request) = 0;

    // The registry holds it shared while a channel is bound to it, and exclusively to let it go. None of these waits.
    virtual bool servreg_trylock_shared() = 0;
    virtual void servreg_unlock_shared() = 0;
    virtual bool servreg_trylock_ex() = 0;
    virtual void servreg_unlock_ex() = 0;
};

struct SharedLockRelease {
    void operator()(RegisteredEndPoint* end_point) const noexcept;
};

/// Keeps an end point from being unregistered.
using HeldEndPoint = std::unique_ptr<RegisteredEndPoint, SharedLockRelease>;

struct EndPointSearch {
    HeldEndPoint found = {};
    /// It is there, but held exclusively.
    bool busy = false;
};

}  // namespace _kiv::proto

#pragma once

#include <poll.h>
#include <sys/eventfd.h>

#include "engines/ws/failure.h"
#include "runtime/core/descriptor.h"

namespace _kiv::ws {

/// Wakes a connection's thread out of `poll`. Its descriptor is readable from `ring` until `silence`.
class Bell {
public:
    Bell() : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (!event_)
            fail(errno, "No event descriptor");
    }

    int descriptor() const noexcept { return event_.get(); }

    void ring() const noexcept { eventfd_write(event_.get(), 1); }
    bool has_rung() const noexcept {
        pollfd ready{.fd = event_.get(), .events = POLLIN, .revents = 0};
        return poll(&ready, 1, 0) > 0;
    }
    void silence() const noexcept {
        eventfd_t count = 0;
        eventfd_read(event_.get(), &count);
    }

private:
    const zelt::Descriptor event_;
};

}  // namespace _kiv::ws

#pragma once

#include <sys/types.h>

#include "runtime/core/descriptor.h"

enum class ZeltRecvFdResult {
    kReceived = 0,
    kReceiveFailed = 2,
    kPeerClosed = 3,
    kNoControlMessage = 4,
    kWrongLength = 5,
    kWrongLevel = 6,
    kWrongType = 7,
};

/// Passes a descriptor over a UNIX-domain socket, beside one blank. Returns what `sendmsg` does.
ssize_t zelt_send_fd(int socket, int descriptor) noexcept;
ZeltRecvFdResult zelt_recv_fd(int socket, zelt::Descriptor& descriptor) noexcept;

// `command` is F_SETFD or F_SETFL. 0, or -1 with `errno`.
int zelt_fcntl_set_flags(int descriptor, int command, int bits) noexcept;
int zelt_fcntl_clear_flags(int descriptor, int command, int bits) noexcept;

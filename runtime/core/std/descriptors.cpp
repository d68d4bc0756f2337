/*
 * Hands an open descriptor to another process over a socket, and changes a descriptor's flags.
 * Sender and receiver build the same `Envelope`: the sender fills its control buffer with one
 * SCM_RIGHTS header, and the receiver checks for that header before it takes the descriptor over.
 */
#include "runtime/core/std/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cstring>

namespace {

/// One data byte and room for one descriptor.
struct Envelope {
    Envelope() {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    // `message` points at the other members, so a copy would refer to the original's buffers.
    Envelope(const Envelope&) = delete;

    // A stream socket needs at least one byte of data to carry the control message.
    char byte = ' ';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    msghdr message{};
};

int change_flags(int descriptor, int command, int to_set, int to_clear) {
    if (command != F_SETFD && command != F_SETFL) {
        errno = EINVAL;
        return -1;
    }
    // The current flags are read first, since setting replaces the whole set.
    const int flags = fcntl(descriptor, command == F_SETFD ? F_GETFD : F_GETFL);
    return flags < 0 ? -1 : fcntl(descriptor, command, (flags | to_set) & ~to_clear);
}

}  // namespace

ssize_t zelt_send_fd(int socket, int descriptor) noexcept {
    Envelope envelope;
    cmsghdr* header = CMSG_FIRSTHDR(&envelope.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof descriptor);
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    // With MSG_NOSIGNAL a closed peer gives EPIPE and not a SIGPIPE, which would by default end
    // the process.
    return zelt::retry_interrupted([&] { return sendmsg(socket, &envelope.message, MSG_NOSIGNAL); });
}

ZeltRecvFdResult zelt_recv_fd(int socket, zelt::Descriptor& descriptor) noexcept {
    Envelope envelope;
    const ssize_t size = zelt::retry_interrupted([&] { return recvmsg(socket, &envelope.message, 0); });
    if (size <= 0)
        return size < 0 ? ZeltRecvFdResult::kReceiveFailed : ZeltRecvFdResult::kPeerClosed;

    const cmsghdr* header = CMSG_FIRSTHDR(&envelope.message);
    if (!header)
        return ZeltRecvFdResult::kNoControlMessage;
    int received = -1;
    if (header->cmsg_len != CMSG_LEN(sizeof received))
        return ZeltRecvFdResult::kWrongLength;
    if (header->cmsg_level != SOL_SOCKET)
        return ZeltRecvFdResult::kWrongLevel;
    if (header->cmsg_type != SCM_RIGHTS)
        return ZeltRecvFdResult::kWrongType;
    std::memcpy(&received, CMSG_DATA(header), sizeof received);
    // Only here does `descriptor` change; on the other results it keeps what it held.
    descriptor.reset(received);
    return ZeltRecvFdResult::kReceived;
}

int zelt_fcntl_set_flags(int descriptor, int command, int bits) noexcept {
    return change_flags(descriptor, command, bits, 0);
}

int zelt_fcntl_clear_flags(int descriptor, int command, int bits) noexcept {
    return change_flags(descriptor, command, 0, bits);
}

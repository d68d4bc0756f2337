#include "engines/xarn/src/send_packet.h"

#include <linux/errqueue.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engines/xarn/src/protocol/packet.h"
#include "engines/xarn/src/xarn_env_func.h"

namespace xarn {

namespace {

/// The kernel grants less where its limit is lower.
constexpr int kKernelBufferSize = 8 << 20;
constexpr int kEthernetMtu = 1'500;
constexpr int kIpv4Overhead = 20 + 8 + kHeaderSize;
constexpr int kIpv6Overhead = 40 + 8 + kHeaderSize;

/// Room for the ancillary data of one datagram.
struct alignas(cmsghdr) Control {
    std::array<std::uint8_t, 192> bytes;
};

void set_option(int socket, int level, int option, int value) {
    checked(setsockopt(socket, level, option, &value, sizeof value));
}

zelt::Descriptor open_socket(const Address& address) {
    zelt::Descriptor udp(checked(socket(address.any.sa_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)));
    set_option(udp.get(), SOL_SOCKET, SO_RCVBUF, kKernelBufferSize);
    set_option(udp.get(), SOL_SOCKET, SO_SNDBUF, kKernelBufferSize);
    // An IPv6 socket carries IPv4 as well. Datagrams are never fragmented, or every probe would get through.
    set_option(udp.get(), IPPROTO_IP, IP_MTU_DISCOVER, IP_PMTUDISC_PROBE);
    set_option(udp.get(), IPPROTO_IP, IP_RECVERR, 1);
    if (address.is_v6()) {
        set_option(udp.get(), IPPROTO_IPV6, IPV6_V6ONLY, 0);
        set_option(udp.get(), IPPROTO_IPV6, IPV6_MTU_DISCOVER, IPV6_PMTUDISC_PROBE);
        set_option(udp.get(), IPPROTO_IPV6, IPV6_RECVERR, 1);
        set_option(udp.get(), IPPROTO_IPV6, IPV6_RECVPKTINFO, 1);
    } else {
        set_option(udp.get(), IPPROTO_IP, IP_PKTINFO, 1);
    }
    return udp;
}

template <class Value>
std::optional<Value> find_control(msghdr& message, int level, int type) noexcept {
    for (cmsghdr* control = CMSG_FIRSTHDR(&message); control; control = CMSG_NXTHDR(&message, control)) {
        if (control->cmsg_level == level && control->cmsg_type == type &&
            control->cmsg_len >= CMSG_LEN(sizeof(Value))) {
            Value value;
            std::memcpy(&value, CMSG_DATA(control), sizeof value);
            return value;
        }
    }
    return std::nullopt;
}

template <class Value>
void put_control(msghdr& message, int level, int type, const Value& value) noexcept {
    message.msg_controllen = CMSG_SPACE(sizeof value);
    std::memset(message.msg_control, 0, message.msg_controllen);
    auto* control = static_cast<cmsghdr*>(message.msg_control);
    control->cmsg_len = CMSG_LEN(sizeof value);
    control->cmsg_level = level;
    control->cmsg_type = type;
    std::memcpy(CMSG_DATA(control), &value, sizeof value);
}

/// On a host with several addresses the answer must come from the one that was asked.
void set_source(msghdr& message, const Address& local) noexcept {
    if (local.is_v6())
        put_control(message, IPPROTO_IPV6, IPV6_PKTINFO, in6_pktinfo{local.v6.sin6_addr, 0});
    else
        put_control(message, IPPROTO_IP, IP_PKTINFO, in_pktinfo{0, local.v4.sin_addr, {}});
}

Address destination_of(msghdr& message, Address local) noexcept {
    if (const auto v6 = find_control<in6_pktinfo>(message, IPPROTO_IPV6, IPV6_PKTINFO))
        local.v6.sin6_addr = v6->ipi6_addr;
    else if (const auto v4 = find_control<in_pktinfo>(message, IPPROTO_IP, IP_PKTINFO))
        local.v4.sin_addr = v4->ipi_spec_dst;
    return local;
}

}  // namespace

struct PacketPort::Batch {
    struct Slot {
        Address peer;
        iovec vector;
        Control control;
        std::array<std::uint8_t, kMaxDatagramSize> bytes;
    };

    /// Points a message at its slot, with room for the most that can come.
    msghdr& prepare(std::size_t index) noexcept {
        Slot& slot = slots[index];
        slot.vector = {slot.bytes.data(), slot.bytes.size()};
        return messages[index].msg_hdr = {.msg_name = &slot.peer,
                                          .msg_namelen = sizeof slot.peer,
                                          .msg_iov = &slot.vector,
                                          .msg_iovlen = 1,
                                          .msg_control = &slot.control,
                                          .msg_controllen = sizeof slot.control,
                                          .msg_flags = 0};
    }

    std::array<mmsghdr, kBatchSize> messages;
    std::array<Slot, kBatchSize> slots;
};

PacketPort::PacketPort(const Address& address, InstanceMode mode)
    : socket_(open_socket(address)),
      outgoing_(std::make_unique_for_overwrite<Batch>()),
      incoming_(std::make_unique_for_overwrite<Batch>()) {
    checked((mode == InstanceMode::kServer ? bind : connect)(socket_.get(), &address.any, address.size()));
    socklen_t size = sizeof local_;
    checked(getsockname(socket_.get(), &local_.any, &size));
}

PacketPort::~PacketPort() = default;

void PacketPort::send_packet(const Route& route, zelt::ByteView datagram) noexcept {
    msghdr& message = outgoing_->prepare(queued_);
    Batch::Slot& slot = outgoing_->slots[queued_];
    slot.peer = route.peer;
    message.msg_namelen = route.peer.size();
    std::ranges::copy(datagram, slot.bytes.begin());
    slot.vector.iov_len = datagram.size();
    set_source(message, route.local);
    if (++queued_ == kBatchSize)
        flush();
}

void PacketPort::flush() noexcept {
    bool retried = false;
    for (unsigned done = 0; done < queued_;) {
        const int sent = sendmmsg(socket_.get(), &outgoing_->messages[done], queued_ - done, 0);
        // A first failure may only be the news of an ICMP error about some earlier datagram.
        retried = sent <= 0 && !retried;
        if (!retried)
            done += static_cast<unsigned>(std::max(sent, 1));
    }
    queued_ = 0;
}

void PacketPort::receive(const std::function<void(const Route&, zelt::ByteView)>& handle) {
    for (std::size_t i = 0; i < kBatchSize; ++i)
        incoming_->prepare(i);
    const int count = recvmmsg(socket_.get(), incoming_->messages.data(), kBatchSize, 0, nullptr);
    for (std::size_t i = 0; std::cmp_less(i, count); ++i) {
        auto& [message, size] = incoming_->messages[i];
        const Batch::Slot& slot = incoming_->slots[i];
        if ((message.msg_flags & MSG_TRUNC) == 0)
            handle({destination_of(message, local_), slot.peer}, {slot.bytes.data(), size});
    }
}

void PacketPort::receive_refusals(const std::function<void(zelt::ByteView)>& handle) {
    for (;;) {
        msghdr& message = incoming_->prepare(0);
        const ssize_t size = recvmsg(socket_.get(), &message, MSG_ERRQUEUE);
        if (size < 0)
            return;
        const auto error = local_.is_v6() ? find_control<sock_extended_err>(message, IPPROTO_IPV6, IPV6_RECVERR)
                                          : find_control<sock_extended_err>(message, IPPROTO_IP, IP_RECVERR);
        if (error && error->ee_errno == ECONNREFUSED)
            handle({incoming_->slots[0].bytes.data(), static_cast<std::size_t>(size)});
    }
}

std::uint32_t route_segment_ceiling(const Address& peer) noexcept {
    const zelt::Descriptor scratch(socket(peer.any.sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    int mtu = kEthernetMtu;
    socklen_t size = sizeof mtu;
    if (connect(scratch.get(), &peer.any, peer.size()) == 0)
        getsockopt(scratch.get(), peer.is_v6() ? IPPROTO_IPV6 : IPPROTO_IP, peer.is_v6() ? IPV6_MTU : IP_MTU, &mtu,
                   &size);
    const bool over_v6 = peer.is_v6() && !IN6_IS_ADDR_V4MAPPED(&peer.v6.sin6_addr);
    return static_cast<std::uint32_t>(
        std::clamp<int>(mtu - (over_v6 ? kIpv6Overhead : kIpv4Overhead), kBaseSegmentSize, kMaxSegmentSize));
}

}  // namespace xarn

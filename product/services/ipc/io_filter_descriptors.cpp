#include "product/services/ipc/io_filter.h"
#include "runtime/core/std/descriptors.h"
#include "runtime/core/std/log.h"

namespace _kiv::ipc {
namespace {

using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::ipc::KivInterProcessIOFilter";

KivInterProcessException malformed(const std::string& fault) {
    return KivInterProcessException(kSource, "Unexpected descriptor passing message was received (" + fault + ").");
}

}  // namespace

void KivInterProcessIOFilter::send_fd(int descriptor) {
    if (is_forking() || descriptor == -1)
        return write_int32(descriptor);
    const std::lock_guard lock(mutex_);
    const ItemTag header{ItemCode::kDescriptor, ItemTag::kPrimitive};
    write_header(header);
    send_un_fd(descriptor);
    write_footer(header);
}

int KivInterProcessIOFilter::recv_fd() {
    if (is_forking())
        return read_int32();
    const std::lock_guard lock(mutex_);
    const ItemTag header = read_primitive_header(Null::kRefused);
    if (header.code == ItemCode::kInt32) {
        std::int32_t number = 0;
        read_rest(header, storage_of(number));
        return number;
    }
    if (header.code != ItemCode::kDescriptor)
        throw KivInterProcessException(kSource);
    zelt::Descriptor descriptor = recv_un_fd();
    read_primitive_footer(header);
    return descriptor.release();
}

void KivInterProcessIOFilter::send_un_fd(int descriptor) {
    if (zelt_send_fd(descriptor_, descriptor) < 0)
        throw ZeltStdException(kSource, ErrorCode{});
    zelt_log_debug(kSource, "send_un_fd done (%d).", descriptor);
}

zelt::Descriptor KivInterProcessIOFilter::recv_un_fd() {
    zelt::Descriptor descriptor;
    switch (zelt_recv_fd(descriptor_, descriptor)) {
    case ZeltRecvFdResult::kReceived: break;
    case ZeltRecvFdResult::kReceiveFailed: throw ZeltStdException(kSource, ErrorCode{});
    case ZeltRecvFdResult::kPeerClosed:
        throw KivInterProcessException(kSource, "Unexpected termination on receiving a socket descriptor.");
    case ZeltRecvFdResult::kNoControlMessage: throw malformed("first header is null");
    case ZeltRecvFdResult::kWrongLength: throw malformed("cmsg_len is invalid");
    case ZeltRecvFdResult::kWrongLevel: throw malformed("cmsg_level is not SOL_SOCKET");
    case ZeltRecvFdResult::kWrongType: throw malformed("cmsg_type is not SCM_RIGHTS");
    }
    zelt_log_debug(kSource, "recv_un_fd done (%d).", descriptor.get());
    return descriptor;
}

int KivInterProcessIOFilter::recv_xarn_sock(AddReference xarn_socket_add_ref) {
    return recv_engine_sock("recv_xarn_sock", fork_ ? fork_->xarn_socket : -1, xarn_sock_count_, xarn_socket_add_ref);
}

int KivInterProcessIOFilter::recv_ws_sock(AddReference ws_socket_add_ref) {
    return recv_engine_sock("recv_ws_sock", fork_ ? fork_->ws_socket : -1, ws_sock_count_, ws_socket_add_ref);
}

int KivInterProcessIOFilter::recv_engine_sock(const char* step, int primary, std::uint32_t& count,
                                              AddReference add_reference) {
    const int socket = read_int32();
    const std::lock_guard lock(mutex_);
    const bool is_held = count != 0 || (is_forking() && socket == primary);
    if (!is_held && add_reference(socket) != 0)
        throw ZeltStdException(kSource, ErrorCode{});
    zelt_log_debug(kSource, "%s %s (%d, forking=%d, primary=%d, count=%u).", step,
                   is_held ? "skipped" : "ref_count_incremented", socket, is_forking(), primary, count);
    if (!is_held)
        ++count;
    return socket;
}

void KivInterProcessIOFilter::reset_xarn_sock_count() {
    const std::lock_guard lock(mutex_);
    xarn_sock_count_ = 0;
}

void KivInterProcessIOFilter::reset_ws_sock_count() {
    const std::lock_guard lock(mutex_);
    ws_sock_count_ = 0;
}

}  // namespace _kiv::ipc

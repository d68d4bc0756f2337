#include "transport/statistics/ws_statistics.h"

#include "engines/ws/ws_api.h"
#include "runtime/core/strings.h"

namespace _kiv::transport {

void KivtWebSocketUtilStatistics::set_socket(int slot) {
    ws_socket_ = slot;
    if (const int descriptor = ws_socket_get_fd(slot); descriptor >= 0)
        KivtSocketUtilStatistics::set_socket(descriptor);
}

std::string KivtWebSocketUtilStatistics::label() const {
    return zelt::_rt::format_text("Socket %d(tcp=%d)", ws_socket_, descriptor());
}

}  // namespace _kiv::transport

#include "protocol/session/properties/settings.h"

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using _kiv::driver::remove::interaction::printable;

constexpr char kSource[] = "_kiv::proto::KivpSessionSecondaryChannelServiceProperties";

}  // namespace

std::optional<ChannelRoute> route_of(const SecondaryChannelAddress& address) {
    ChannelRoute route{.hostname = address.hostname, .port = address.port, .xarn_port = address.xarn_port};
    if (address.xarn)
        route.transport = Transport::kXarn;
    else if (address.ws)
        route.transport = Transport::kWebSocket;
    else if (address.wss)
        route.transport = Transport::kSecureWebSocket;
    else if (!address.tcp)
        return std::nullopt;
    return route;
}

void KivpSessionSecondaryChannelServiceProperties::setup(KivpSessionSecondaryChannelServiceProperties values) {
    *this = std::move(values);
    zelt_log_debug(kSource,
                   "setup [mcd=%u, port=%u, tcp=%d, xarn=%d, xarnPort=%u, wss/ws=%d/%d, hostname=%s, multi_port=%d]",
                   mcd, address.port, address.tcp, address.xarn, address.xarn_port, address.wss, address.ws,
                   printable(address.hostname).c_str(), multi_port);
}

}  // namespace _kiv::proto

#include "protocol/session/properties/settings.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

constexpr char kSource[] = "_kiv::proto::KivpSessionSecondaryChannelServiceProperties";

}  // namespace

void KivpSessionSecondaryChannelServiceProperties::setup(KivpSessionSecondaryChannelServiceProperties values) {
    *this = std::move(values);
    zelt_log_debug(kSource,
                   "setup [mcd=%u, port=%u, tcp=%d, xarn=%d, xarnPort=%u, wss/ws=%d/%d, hostname=%s, multi_port=%d]",
                   mcd, address.port, address.tcp, address.xarn, address.xarn_port, address.wss, address.ws,
                   address.hostname.c_str(), multi_port);
}

}  // namespace _kiv::proto

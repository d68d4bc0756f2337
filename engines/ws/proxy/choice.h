#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engines/ws/address.h"
#include "engines/ws/options.h"

namespace _kiv::ws {

struct Proxy {
    Address address;
    std::optional<WsCredentials> credentials = {};
};

/// The proxy through which to reach the host, if any. A proxy text that makes no sense fails with EINVAL: going round
/// the proxy is not what its user asked for.
std::optional<Proxy> choose_proxy(const WsProxyOptions& options, std::string_view host);

/// A proxy text as it may be logged.
std::string without_credentials(std::string_view proxy);

}  // namespace _kiv::ws

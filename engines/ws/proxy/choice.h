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

/// Why a proxy text names no proxy that can be used, in words that leave its credentials out; empty when it names one.
std::string proxy_text_fault(std::string_view text);

/// A proxy text as it may be logged.
std::string without_credentials(std::string_view proxy);

}  // namespace _kiv::ws

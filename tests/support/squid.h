#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace test {

enum class ProxyAuthentication { kNone, kBasic, kDigest };

/// A private HTTP proxy on a free port of 127.0.0.1, which tunnels to any port while it lives.
class Squid {
public:
    static constexpr char kUser[] = "carol";
    static constexpr char kPassword[] = "open@sesame";
    static constexpr char kRealm[] = "Tests only";

    explicit Squid(ProxyAuthentication authentication = ProxyAuthentication::kNone);
    ~Squid();

    std::uint16_t port() const noexcept { return port_; }
    /// "127.0.0.1:port".
    std::string address() const;
    /// Waits until it has logged the end of a tunnel to the port; false when it never does.
    [[nodiscard]] bool has_tunnelled_to(std::uint16_t port) const;

private:
    std::string authentication_settings(ProxyAuthentication authentication) const;
    bool start(const std::string& settings);

    TempDir folder_;
    std::uint16_t port_ = 0;
    std::optional<Process> process_;
};

}  // namespace test

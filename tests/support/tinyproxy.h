#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace test {

/// A private HTTP proxy on a free port of 127.0.0.1, which tunnels to any port while it lives and wants the user and
/// password that it is given, if any. Its answer to wrong ones is 401, not 407.
class Tinyproxy {
public:
    static constexpr char kRealm[] = "Tinyproxy";

    /// `launcher` comes in front of its command line.
    explicit Tinyproxy(const std::optional<std::pair<std::string, std::string>>& account = std::nullopt,
                       const std::vector<std::string>& launcher = {});

    std::uint16_t port() const noexcept { return port_; }

private:
    bool start(const std::string& settings, const std::vector<std::string>& launcher);

    TempDir folder_;
    std::uint16_t port_ = 0;
    std::optional<Process> process_;
};

}  // namespace test

#include "tests/support/lossy_network.h"

#include <unistd.h>

#include <stdexcept>

namespace test {
namespace {

/// Root makes the network alone, so that its programs may change their user as usual. Anyone else owns it through a
/// user namespace of their own, in which they keep their identity.
bool needs_own_users() {
    return geteuid() != 0;
}

std::vector<std::string> holder_command() {
    std::vector<std::string> command{"unshare", "--net"};
    if (needs_own_users())
        command.insert(command.end(), {"--user", "--map-current-user", "--keep-caps"});
    // It lives no longer than a test may.
    command.insert(command.end(), {"sh", "-c",
                                   "ip link set lo up && nft 'add table inet lossy; add chain inet lossy out { type "
                                   "filter hook output priority 0; }; add rule inet lossy out ip6 daddr ::1 drop' && "
                                   "echo up && exec sleep 600"});
    return command;
}

}  // namespace

LossyNetwork::LossyNetwork() : holder_(holder_command()) {
    if (!holder_.await_output("up\n"))
        throw std::runtime_error("no network of our own: " + holder_.err());
}

std::vector<std::string> LossyNetwork::launcher() const {
    std::vector<std::string> command{"nsenter", "--target", std::to_string(holder_.pid()), "--net"};
    if (needs_own_users())
        command.insert(command.end(), {"--user", "--preserve-credentials"});
    return command;
}

}  // namespace test

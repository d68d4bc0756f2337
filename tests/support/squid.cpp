#include "tests/support/squid.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/support/eventually.h"
#include "tests/support/listening_socket.h"

namespace test {
namespace {

/// It cannot be told to pick a port, and another test may take the one that we have found free.
constexpr int kStartAttempts = 5;

constexpr char kCommonSettings[] = R"(
visible_hostname localhost
pid_filename none
cache deny all
cache_mem 0 MB
netdb_filename none
pinger_enable off
dns_nameservers 127.0.0.1
max_filedescriptors 256
)";

/// Whether something takes a connection on 127.0.0.1 at `port` now.
bool takes_connections(std::uint16_t port) {
    const zelt::Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

/// Names its shared memory, which two of them must not have in common.
std::string service_name(std::uint16_t port) {
    return "kdeltest" + std::to_string(getpid()) + "p" + std::to_string(port);
}

}  // namespace

Squid::Squid(ProxyAuthentication authentication) {
    // Started by root, it goes on as another user.
    chmod(folder_.make_dir("logs").c_str(), 0777);
    const std::string settings = kCommonSettings + authentication_settings(authentication) + "cache_log " +
                                 folder_ / "logs/cache" + "\n" + "access_log stdio:" + folder_ / "logs/access" + "\n";
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (start(settings))
            return;
    }
    throw std::runtime_error("squid did not start: " + process_->err() + folder_.read("logs/cache"));
}

Squid::~Squid() {
    process_.reset();
    std::error_code ignored;
    for (const auto& segment : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (segment.path().filename().string().starts_with(service_name(port_) + "-"))
            std::filesystem::remove(segment, ignored);
    }
}

std::string Squid::address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

bool Squid::has_tunnelled_to(std::uint16_t port) const {
    return eventually([&] {
        return std::ranges::any_of(lines_of(folder_.read("logs/access")), [&](const std::string& line) {
            return line.find("TCP_TUNNEL/200") != std::string::npos &&
                   line.find(':' + std::to_string(port) + ' ') != std::string::npos;
        });
    });
}

std::string Squid::authentication_settings(ProxyAuthentication authentication) const {
    if (authentication == ProxyAuthentication::kNone)
        return "http_access allow all\n";
    const bool basic = authentication == ProxyAuthentication::kBasic;
    const std::string secret = basic ? run({"openssl", "passwd", "-apr1", kPassword}).out : kPassword;
    const std::string accounts = folder_.write("accounts", kUser + (':' + secret) + '\n');
    chmod(accounts.c_str(), 0644);

    const std::string scheme = basic ? "auth_param basic " : "auth_param digest ";
    return scheme + "program /usr/lib/squid/" + (basic ? "basic_ncsa_auth " : "digest_file_auth ") + accounts + '\n' +
           scheme + "realm " + kRealm + "\nacl known proxy_auth REQUIRED\nhttp_access allow known\n";
}

bool Squid::start(const std::string& settings) {
    port_ = ListeningSocket().port;
    const std::string file = folder_.write("squid.conf", settings + "http_port " + address() + '\n');
    chmod(file.c_str(), 0644);
    process_.emplace(std::vector<std::string>{"/usr/sbin/squid", "-N", "-n", service_name(port_), "-f", file});

    const std::string ready = "local=" + address() + ' ';
    // A test once found the port refused just after the log had named it.
    return eventually(
               [&] { return process_->has_ended() || folder_.read("logs/cache").find(ready) != std::string::npos; }) &&
           !process_->has_ended() && eventually([&] { return process_->has_ended() || takes_connections(port_); }) &&
           !process_->has_ended();
}

}  // namespace test

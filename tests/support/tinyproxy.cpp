#include "tests/support/tinyproxy.h"

#include <stdexcept>

#include "tests/support/eventually.h"
#include "tests/support/listening_socket.h"

namespace test {
namespace {

/// It cannot be told to pick a port, and another test may take the one that we have found free.
constexpr int kStartAttempts = 5;

}  // namespace

Tinyproxy::Tinyproxy(const std::optional<std::pair<std::string, std::string>>& account,
                     const std::vector<std::string>& launcher) {
    std::string settings =
        "Listen 127.0.0.1\nTimeout 60\nMaxClients 20\nLogLevel Info\nLogFile \"" + (folder_ / "log") + "\"\n";
    if (account)
        settings += "BasicAuth " + account->first + ' ' + account->second + '\n';
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (start(settings, launcher))
            return;
    }
    throw std::runtime_error("tinyproxy did not start: " + process_->err() + folder_.read("log"));
}

bool Tinyproxy::start(const std::string& settings, const std::vector<std::string>& launcher) {
    port_ = ListeningSocket().port;
    folder_.write("log", "");
    std::vector<std::string> command = launcher;
    command.insert(command.end(), {"tinyproxy", "-d", "-c",
                                   folder_.write("tinyproxy.conf", settings + "Port " + std::to_string(port_) + '\n')});
    process_.emplace(command);
    return eventually([&] {
               return process_->has_ended() || folder_.read("log").find("Accepting connections") != std::string::npos;
           }) &&
           !process_->has_ended();
}

}  // namespace test

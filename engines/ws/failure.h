#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace _kiv::ws {

/// Gives a connection up. The reason goes to the log, and the error number to whoever waits for the connection.
[[noreturn]] inline void fail(int error, const std::string& reason) {
    throw std::system_error(error, std::generic_category(), reason);
}

/// Fails as a system call does.
inline int refuse(int error) noexcept {
    errno = error;
    return -1;
}

}  // namespace _kiv::ws

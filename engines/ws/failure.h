#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace _kiv::ws {

/// A connection given up for a reason of our own, which says it all: the error number tells the caller only what kind
/// of failure it is, and its text would mislead.
class Refusal : public std::system_error {
public:
    Refusal(int error, std::string reason)
        : std::system_error(error, std::generic_category()), reason_(std::move(reason)) {}
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string reason_;
};

/// Gives a connection up after a call that failed. The reason and the error's text go to the log, and the error number
/// to whoever waits for the connection.
[[noreturn]] inline void fail(int error, const std::string& reason) {
    throw std::system_error(error, std::generic_category(), reason);
}

/// Likewise for a reason of our own.
[[noreturn]] inline void refuse_connection(int error, std::string reason) {
    throw Refusal(error, std::move(reason));
}

/// Fails as a system call does.
inline int refuse(int error) noexcept {
    errno = error;
    return -1;
}

}  // namespace _kiv::ws

#pragma once

// How a terminal's provider reports its failures. The library throws neither class itself.

#include <cstdint>
#include <string>

#include "kiv/codes.h"
#include "kiv/exception.h"

namespace kiv::terminal {

/// Adds a code and a reason, whose meanings are the provider's. Copies and clones keep both.
template <zelt::_rt::TypeText Name, class Base>
class CodedException : public zelt::_rt::ExceptionType<Name, Base, CodedException<Name, Base>> {
    using Type = zelt::_rt::ExceptionType<Name, Base, CodedException>;
    using Origin = zelt::_rt::Origin;
    using Cause = zelt::_rt::ZeltException;

public:
    CodedException() = default;
    explicit CodedException(const Base& base) {
        Base::operator=(base);
        // Drops a cached `what()`, which names the other type.
        this->set_message(base.get_message());
    }
    CodedException(Origin origin, std::uint8_t code, Reason reason) : Type(origin), code_(code), reason_(reason) {}
    CodedException(Origin origin, const Cause& cause, std::uint8_t code, Reason reason)
        : Type(origin, cause), code_(code), reason_(reason) {}
    CodedException(Origin origin, std::string message, std::uint8_t code, Reason reason)
        : Type(origin, std::move(message)), code_(code), reason_(reason) {}
    CodedException(Origin origin, std::string message, const Cause& cause, std::uint8_t code, Reason reason)
        : Type(origin, std::move(message), cause), code_(code), reason_(reason) {}

    /// Code and reason become 0.
    CodedException& operator=(const Base& base) { return *this = CodedException(base); }

    std::uint8_t get_code() const noexcept { return code_; }
    Reason get_reason() const noexcept { return reason_; }

private:
    std::uint8_t code_ = 0;
    Reason reason_ = 0;
};

using KivTerminalException = CodedException<"kiv::terminal::KivTerminalException", _kiv::_rt::KivException>;
using KivTerminalIOException = CodedException<"kiv::terminal::KivTerminalIOException", zelt::io::ZeltIOException>;

}  // namespace kiv::terminal

#pragma once

#include <string>
#include <utility>

#include "product/services/exception.h"
#include "protocol/base/reason.h"

namespace _kiv::driver {

using proto::Reason;

/// A failure of an operation's driver, with the reason that ends the operation.
class KivdException
    : public zelt::_rt::ExceptionType<"_kiv::driver::KivdException", _kiv::_rt::KivException, KivdException> {
public:
    using Origin = zelt::_rt::Origin;
    /// Marks work that was given up because the operation cannot go on.
    struct Aborted {};

    KivdException() = default;
    explicit KivdException(Origin origin, Reason reason = reason::kNone) : ExceptionType(origin), reason_(reason) {}
    KivdException(Origin origin, const zelt::_rt::ZeltException& cause, Reason reason = reason::kNone)
        : ExceptionType(origin, cause), reason_(reason) {}
    KivdException(Origin origin, std::string message, Reason reason = reason::kNone)
        : ExceptionType(origin, std::move(message)), reason_(reason) {}
    KivdException(Origin origin, std::string message, const zelt::_rt::ZeltException& cause,
                  Reason reason = reason::kNone)
        : ExceptionType(origin, std::move(message), cause), reason_(reason) {}
    KivdException(Origin origin, Aborted) : ExceptionType(origin), aborted_(true) {}
    KivdException(Origin origin, std::string message, Aborted)
        : ExceptionType(origin, std::move(message)), aborted_(true) {}
    KivdException(Origin origin, const zelt::_rt::ZeltException& cause, Aborted)
        : ExceptionType(origin, cause), aborted_(true) {}

    Reason get_reason() const noexcept { return reason_; }
    bool is_aborted() const noexcept { return aborted_; }

private:
    Reason reason_ = reason::kNone;
    bool aborted_ = false;
};

}  // namespace _kiv::driver

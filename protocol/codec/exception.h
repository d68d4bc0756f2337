#pragma once

#include <string>
#include <utility>

#include "protocol/base/exception.h"

namespace _kiv::proto::msg::_struct {

/// A structure is malformed, or a value does not fit the wire format. Its reason is always 0.
class KivpStructException : public zelt::_rt::ExceptionType<"_kiv::proto::msg::_struct::KivpStructException",
                                                            KivpException, KivpStructException> {
public:
    KivpStructException() = default;
    explicit KivpStructException(const KivpException& other) { ZeltException::operator=(other); }
    explicit KivpStructException(zelt::_rt::Origin origin) : ExceptionType(origin) {}
    KivpStructException(zelt::_rt::Origin origin, const ZeltException& cause) : ExceptionType(origin, cause) {}
    KivpStructException(zelt::_rt::Origin origin, std::string message) : ExceptionType(origin, std::move(message)) {}
    KivpStructException(zelt::_rt::Origin origin, std::string message, const ZeltException& cause)
        : ExceptionType(origin, std::move(message), cause) {}
};

}  // namespace _kiv::proto::msg::_struct

#pragma once

#include "runtime/core/exception.h"
#include "runtime/io/exception.h"

namespace _kiv::_rt {

/// Base of the product's own errors; the runtime's stay in the rest of the `ZeltException` tree.
using KivException = zelt::_rt::ExceptionType<"_kiv::KivException", zelt::_rt::ZeltException>;

/// A host name could not be resolved. An I/O error, so a handler for `KivException` does not catch it.
using KivUnknownHostException =
    zelt::_rt::ExceptionType<"_kiv::transport::KivUnknownHostException", zelt::io::ZeltIOException>;

}  // namespace _kiv::_rt

namespace _kiv::auth {

/// A token or an account is not what authentication needs.
using KivsaAuthException = zelt::_rt::ExceptionType<"_kiv::auth::KivsaAuthException", _rt::KivException>;

}  // namespace _kiv::auth

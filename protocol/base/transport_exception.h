#pragma once

#include "runtime/io/exception.h"

namespace _kiv::transport::io {

/// A byte transport failed, or its stream ended inside a message.
using KivtIOException = zelt::_rt::ExceptionType<"_kiv::transport::KivtIOException", zelt::io::ZeltIOException>;

/// A short wait for the first byte of a message expired. Nothing was consumed, so the caller may receive again.
using KivtTimeoutException = zelt::_rt::ExceptionType<"_kiv::transport::KivtTimeoutException", KivtIOException>;

}  // namespace _kiv::transport::io

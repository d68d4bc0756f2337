#pragma once

#include "product/services/exception.h"

namespace _kiv::ipc {

/// The other process broke the stream's format, or an object refused to be transferred.
using KivInterProcessException = zelt::_rt::ExceptionType<"_kiv::ipc::KivInterProcessException", _rt::KivException>;

/// The stream's descriptor failed or ended.
using KivInterProcessIOException =
    zelt::_rt::ExceptionType<"_kiv::ipc::KivInterProcessIOException", zelt::io::ZeltIOException>;

/// For derived streams that have a time-out; the plain stream has none.
using KivInterProcessTimeoutException =
    zelt::_rt::ExceptionType<"_kiv::ipc::KivInterProcessTimeoutException", KivInterProcessIOException>;

}  // namespace _kiv::ipc

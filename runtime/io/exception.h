#pragma once

#include "runtime/core/exception.h"

namespace zelt::io {

/// Base of every input/output error, of the runtime and of the layers above it.
using ZeltIOException = _rt::ExceptionType<"zelt::io::ZeltIOException", _rt::ZeltException>;

/// The path is not there, or cannot be reached.
using ZeltFileNotFoundException = _rt::ExceptionType<"zelt::io::ZeltFileNotFoundException", ZeltIOException>;

/// The descriptor of a file to be locked is no longer valid.
using ZeltClosedChannelException = _rt::ExceptionType<"zelt::io::ZeltClosedChannelException", ZeltIOException>;

/// A signal interrupted the wait for a file lock.
using ZeltFileLockInterruptionException =
    _rt::ExceptionType<"zelt::io::ZeltFileLockInterruptionException", ZeltIOException>;

}  // namespace zelt::io

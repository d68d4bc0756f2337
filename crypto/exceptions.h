#pragma once

// Failures that concern algorithms, keys and signatures. Wrong arguments and calls out of order are runtime
// exceptions, and so is whatever the cryptographic library reports about data: bad padding, a bad tag.

#include "runtime/core/exception.h"

namespace zelt::security {

using ZeltGeneralSecurityException =
    _rt::ExceptionType<"zelt::security::ZeltGeneralSecurityException", _rt::ZeltException>;

template <_rt::TypeText Text>
using SecurityExceptionType = _rt::ExceptionType<Text, ZeltGeneralSecurityException>;

using ZeltDigestException = SecurityExceptionType<"zelt::security::ZeltDigestException">;
using ZeltInvalidKeyException = SecurityExceptionType<"zelt::security::ZeltInvalidKeyException">;
using ZeltNoSuchAlgorithmException = SecurityExceptionType<"zelt::security::ZeltNoSuchAlgorithmException">;
using ZeltSignatureException = SecurityExceptionType<"zelt::security::ZeltSignatureException">;

namespace key {
using ZeltKeyStoreException = SecurityExceptionType<"zelt::security::ZeltKeyStoreException">;
}

namespace spec {
using ZeltInvalidKeySpecException = SecurityExceptionType<"zelt::security::ZeltInvalidKeySpecException">;
}

}  // namespace zelt::security

namespace zelt::crypto {

// Logs have always shown these four under zelt::io.
using ZeltBadPaddingException = security::SecurityExceptionType<"zelt::io::ZeltBadPaddingException">;
using ZeltIllegalBlockSizeException = security::SecurityExceptionType<"zelt::io::ZeltIllegalBlockSizeException">;
using ZeltNoSuchPaddingException = security::SecurityExceptionType<"zelt::io::ZeltNoSuchPaddingException">;
using ZeltShortBufferException = security::SecurityExceptionType<"zelt::io::ZeltShortBufferException">;

}  // namespace zelt::crypto

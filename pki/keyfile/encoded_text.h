#pragma once

#include <cstddef>
#include <span>

#include "pki/keyfile/text_credential.h"
#include "runtime/core/secret.h"

namespace zelt::security {

enum class ZeltTextLayout {
    kWholePem,
    kBase64Lines,    ///< Without the BEGIN and END lines.
    kBase64OneLine,  ///< Without any line break as well.
};

// A namespace, since the certificate layer above adds to it.
namespace ZeltPKIUtility {

/// A key as text. Kinds, input and failures are those of `ZeltDERConverter::der_to_text`.
SecretText encoded_to_text(ZeltTextKind kind, ZeltTextLayout layout, ByteView der);

/// The same into `buffer`, followed by a NUL that the returned length does not count. Throws
/// `ZeltInsufficientBufferException` with the size needed.
std::size_t encoded_to_text(ZeltTextKind kind, ZeltTextLayout layout, ByteView der, std::span<char> buffer);

}  // namespace ZeltPKIUtility
}  // namespace zelt::security

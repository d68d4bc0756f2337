/*
 * Writes DER as PEM text through `ZeltDERConverter`, strips the BEGIN and END lines for the Base64
 * layouts, and can copy the result into a caller's buffer.
 */
#include "pki/keyfile/encoded_text.h"

#include <algorithm>

#include "pki/keyfile/der_converter.h"
#include "pki/keyfile/lines.h"
#include "runtime/core/exception.h"

namespace zelt::security::ZeltPKIUtility {

namespace {

constexpr char kSource[] = "zelt::security::ZeltPKIUtility";

}  // namespace

SecretText encoded_to_text(ZeltTextKind kind, ZeltTextLayout layout, ByteView der) {
    SecretText pem = _pki::ZeltDERConverter::der_to_text(kind, der);
    if (layout == ZeltTextLayout::kWholePem)
        return pem;

    SecretText body;
    std::string_view rest = pem.view();
    _pki::take_line(rest);
    // Nothing remains after the END line is taken, so the loop stops before that line is appended.
    for (std::string_view line = _pki::take_line(rest); !rest.empty(); line = _pki::take_line(rest)) {
        body.append(line);
        if (layout == ZeltTextLayout::kBase64Lines)
            body.append("\n");
    }
    return body;
}

std::size_t encoded_to_text(ZeltTextKind kind, ZeltTextLayout layout, ByteView der, std::span<char> buffer) {
    const SecretText text = encoded_to_text(kind, layout, der);
    // Equal sizes are too small as well, since the NUL needs a place: a text of 100 characters
    // asks for a buffer of 101.
    if (buffer.size() <= text.size()) {
        const char* message =
            layout == ZeltTextLayout::kWholePem ? "The given length is insufficient or the given buffer is null." : "";
        throw _rt::ZeltInsufficientBufferException(kSource, text.size() + 1, message);
    }
    *std::ranges::copy(text.view(), buffer.begin()).out = '\0';
    return text.size();
}

}  // namespace zelt::security::ZeltPKIUtility

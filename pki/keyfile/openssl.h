#pragma once

// Ownership and errors of OpenSSL, for the source files of the PKI only.

#include <memory>
#include <string>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "runtime/core/exception.h"
#include "runtime/core/secret.h"

namespace zelt::security::_pki {

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* object) const noexcept {
        Free(object);
    }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

using BigNumber = Owned<BIGNUM, BN_clear_free>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;

/// Empties this thread's error queue, where the next TLS call would take a leftover for its own failure.
struct ErrorQueueGuard {
    ErrorQueueGuard() = default;
    ErrorQueueGuard(const ErrorQueueGuard&) = delete;
    ErrorQueueGuard& operator=(const ErrorQueueGuard&) = delete;
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

/// Passes on the result of a call that no input can make fail: a pointer, or a number that is positive on success.
template <class Result>
Result checked(Result result) {
    bool failed = !result;
    if constexpr (std::is_integral_v<Result>)
        failed = result <= 0;
    if (failed) {
        const ErrorQueueGuard guard;
        const char* reason = ERR_reason_error_string(ERR_peek_last_error());
        throw _rt::ZeltStdException("zelt::security::_pki",
                                    std::string("OpenSSL failed: ") + (reason ? reason : "no reason given") + ".");
    }
    return result;
}

/// The object that `decode`, a `d2i_` function, makes of exactly these bytes; null when they are anything else.
template <class Handle, class Decode>
Handle from_der(Decode decode, ByteView der) {
    if (der.empty())
        return nullptr;
    const ErrorQueueGuard guard;
    const std::uint8_t* position = der.data();
    Handle object(decode(nullptr, &position, static_cast<long>(der.size())));
    if (position != der.data() + der.size())
        object.reset();
    return object;
}

/// What `encode`, an `i2d_` function, makes of the object.
template <class Buffer = Bytes, class Encode, class Object>
Buffer to_der(Encode encode, Object* object) {
    Buffer der(static_cast<std::size_t>(checked(encode(object, nullptr))));
    std::uint8_t* position = der.data();
    checked(encode(object, &position));
    return der;
}

}  // namespace zelt::security::_pki

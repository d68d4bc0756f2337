/*
 * Converts padding names to codes and back, joins algorithm, mode and padding into one text, and
 * turns Crypto++ exceptions into text. The error path starts in call_library, whose catch block
 * calls current_library_error_text; that rethrows the exception to learn its type and passes a
 * library error to library_error_text. Nothing here holds state.
 */
#include "crypto/filter_utility.h"

#include <cryptopp/cryptlib.h>

#include "crypto/exceptions.h"
#include "runtime/core/strings.h"

namespace zelt::crypto::_filter::impl {
namespace {

using _rt::equals_ignore_case;
using CryptoPP::Exception;

constexpr char kSource[] = "zelt::crypto::_filter::impl::ZeltFilterUtility";

constexpr std::string_view kPkcs5Padding = "PKCS5Padding";
constexpr std::string_view kNoPadding = "NoPadding";

const char* name_of(Exception::ErrorType type) {
    switch (type) {
    case Exception::NOT_IMPLEMENTED: return "NOT_IMPLEMENTED";
    case Exception::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
    case Exception::CANNOT_FLUSH: return "CANNOT_FLUSH";
    case Exception::DATA_INTEGRITY_CHECK_FAILED: return "DATA_INTEGRITY_CHECK_FAILED";
    case Exception::INVALID_DATA_FORMAT: return "INVALID_DATA_FORMAT";
    case Exception::IO_ERROR: return "IO_ERROR";
    case Exception::OTHER_ERROR: return "OTHER_ERROR";
    }
    // Takes a value outside the cases above, so library_error_text gets a non-null string for its
    // first %s.
    return "UNKNOWN_TYPE";
}

}  // namespace

Padding ZeltFilterUtility::padding_code(std::string_view name) {
    if (equals_ignore_case(name, kPkcs5Padding))
        return Padding::kPkcs5;
    if (equals_ignore_case(name, kNoPadding))
        return Padding::kNone;
    throw ZeltNoSuchPaddingException(kSource, "The given padding is not supported.");
}

std::string ZeltFilterUtility::make_transformation_text(std::string_view algorithm, std::string_view mode,
                                                        Padding padding) {
    // A code other than kPkcs5 becomes NoPadding; "AES", "CBC" and kPkcs5 give
    // "AES/CBC/PKCS5Padding".
    return join_transformation(algorithm, mode, padding == Padding::kPkcs5 ? kPkcs5Padding : kNoPadding);
}

std::string ZeltFilterUtility::join_transformation(std::string_view algorithm, std::string_view mode,
                                                   std::string_view padding) {
    return std::string(algorithm).append("/").append(mode).append("/").append(padding);
}

std::string ZeltFilterUtility::library_error_text(const Exception& error) {
    return _rt::format_text("CryptoPP::Exception %s %s", name_of(error.GetErrorType()), error.what());
}

std::string ZeltFilterUtility::current_library_error_text(_rt::Origin origin) {
    try {
        // Rethrows the exception in flight, so this must run inside a handler; with none active,
        // the bare throw ends the process. An exception that neither clause matches passes through
        // unchanged.
        throw;
    } catch (const Exception& error) {
        return library_error_text(error);
    } catch (const std::bad_alloc& failure) {
        throw _rt::ZeltStdException(origin, failure);
    }
}

}  // namespace zelt::crypto::_filter::impl

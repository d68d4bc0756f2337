#include "runtime/io/file_errors.h"

#include <algorithm>
#include <array>

#include "runtime/core/printable.h"

namespace zelt::io::_file {
namespace {

constexpr std::array kIoErrors{EIO,        ENOTTY,   EPIPE,           ETIME,       EPROTO,      ENOTSOCK,
                               EPROTOTYPE, ENETDOWN, EPROTONOSUPPORT, ENETRESET,   ENETUNREACH, ECONNABORTED,
                               ECONNRESET, ENOTCONN, ETIMEDOUT,       ECONNREFUSED};
constexpr std::array kStandardErrors{ENXIO, EAGAIN, ENOMEM, EBUSY, ENODEV, EINVAL, EOPNOTSUPP};

// In the order of `ErrorClass`.
constexpr std::array kOpenings{"A security error", "An operation permission error", "An I/O error", "A standard error",
                               "An error"};

bool contains(const auto& errors, int error) noexcept {
    return std::ranges::find(errors, error) != errors.end();
}

}  // namespace

ErrorClass Failure::classify() const noexcept {
    if (error == EACCES)
        return ErrorClass::kSecurity;
    if ((error == EPERM && operation != Operation::kQuery) || (error == EROFS && operation == Operation::kChange))
        return ErrorClass::kUnpermitted;
    if (contains(kIoErrors, error) || (error == EHOSTUNREACH && operation != Operation::kNodeCreation))
        return ErrorClass::kIo;
    return contains(kStandardErrors, error) ? ErrorClass::kStandard : ErrorClass::kOther;
}

std::string Failure::message(ErrorClass error_class) const {
    std::string text = kOpenings[static_cast<std::size_t>(error_class)];
    text.append(" occurred in ").append(phrase).append(". (");
    if (!path.empty())
        text.append(_kiv::driver::remove::interaction::printable(path)).append(", ");
    text += "error=" + std::to_string(error);
    if (operation != Operation::kNodeCreation)
        text += ", " + _rt::zelt_strerror_text(error);
    return text + ").";
}

void Failure::raise_as(_rt::Origin origin, ErrorClass error_class) const {
    const std::string text = message(error_class);
    switch (error_class) {
    case ErrorClass::kSecurity: throw _rt::ZeltSecurityException(origin, text);
    case ErrorClass::kUnpermitted: throw _rt::ZeltUnpermittedOperationException(origin, text);
    case ErrorClass::kIo: throw ZeltIOException(origin, text);
    case ErrorClass::kStandard: throw _rt::ZeltStdException(origin, text);
    case ErrorClass::kOther: break;
    }
    throw _rt::ZeltException(origin, text);
}

struct stat stat_or_throw(_rt::Origin origin, const std::string& path) {
    constexpr char kMessage[] = "Taking information of a file by stat was failed.";
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return status;
    if (errno == EACCES)
        throw _rt::ZeltSecurityException(origin, kMessage);
    throw ZeltFileNotFoundException(origin, kMessage);
}

}  // namespace zelt::io::_file

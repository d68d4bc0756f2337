#include "protocol/base/exception.h"

#include <utility>

namespace _kiv::proto {
namespace {

using zelt::_rt::Origin;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpException";

}  // namespace

KivpException::KivpException(Origin origin, Reason reason, Attachment attachment)
    : ExceptionType(origin), reason_(reason), attachment_(std::move(attachment)) {}

KivpException::KivpException(Origin origin, const ZeltException& cause, Reason reason, Attachment attachment)
    : ExceptionType(origin, cause), reason_(reason), attachment_(std::move(attachment)) {}

KivpException::KivpException(Origin origin, std::string message, Reason reason, Attachment attachment)
    : ExceptionType(origin, std::move(message)), reason_(reason), attachment_(std::move(attachment)) {}

KivpException::KivpException(Origin origin, std::string message, const ZeltException& cause, Reason reason,
                             Attachment attachment)
    : ExceptionType(origin, std::move(message), cause), reason_(reason), attachment_(std::move(attachment)) {}

KivpException::KivpException(const KivpException& other) : ExceptionType(other), reason_(other.reason_) {}

KivpException& KivpException::operator=(const KivpException& other) {
    return *this = KivpException(other);
}

KivpSessionOperationHandler& KivpException::get_attachment() const {
    if (!attachment_)
        throw ZeltIllegalStateException(kSource);
    return *attachment_;
}

}  // namespace _kiv::proto

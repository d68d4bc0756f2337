#pragma once

#include <memory>
#include <string>

#include "product/services/exception.h"
#include "protocol/base/reason.h"

namespace _kiv::proto {

class KivpSessionOperationHandler;

/// A failure of the protocol layer, with the reason code that is passed on to the peer and to the user.
class KivpException
    : public zelt::_rt::ExceptionType<"_kiv::proto::KivpException", _kiv::_rt::KivException, KivpException> {
public:
    /// The handler of a rejected operation, kept alive for whoever catches the rejection. A `unique_ptr` converts to
    /// this; the shared pointer is here only because it can delete a type that this layer cannot see.
    using Attachment = std::shared_ptr<KivpSessionOperationHandler>;

    KivpException() = default;
    explicit KivpException(zelt::_rt::Origin origin, Reason reason = reason::kNone, Attachment attachment = {});
    KivpException(zelt::_rt::Origin origin, const zelt::_rt::ZeltException& cause, Reason reason = reason::kNone,
                  Attachment attachment = {});
    KivpException(zelt::_rt::Origin origin, std::string message, Reason reason = reason::kNone,
                  Attachment attachment = {});
    KivpException(zelt::_rt::Origin origin, std::string message, const zelt::_rt::ZeltException& cause,
                  Reason reason = reason::kNone, Attachment attachment = {});

    /// A copy never gets the attachment; a move does.
    KivpException(const KivpException& other);
    KivpException& operator=(const KivpException& other);
    KivpException(KivpException&&) = default;
    KivpException& operator=(KivpException&&) = default;

    Reason get_reason() const noexcept { return reason_; }

    bool has_attachment() const noexcept { return attachment_ != nullptr; }
    /// Throws `ZeltIllegalStateException` when there is none.
    KivpSessionOperationHandler& get_attachment() const;
    void release_attachment() noexcept { attachment_.reset(); }

private:
    Reason reason_ = reason::kNone;
    Attachment attachment_;
};

}  // namespace _kiv::proto

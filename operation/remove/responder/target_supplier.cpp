#include "operation/remove/responder/target_supplier.h"

#include "operation/remove/driver/remove_session.h"
#include "operation/remove/responder/manager.h"

namespace _kiv::driver::remove::responder {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::responder::KivdrRemoveTargetSupplier";
constexpr KivdRunner::Module kModule{kSource, 3,
                                     "You have a security error during sending sources of files to transport"};

}  // namespace

KivdrRemoveTargetSupplier::KivdrRemoveTargetSupplier(KivdrrManager& manager, RemoveRequest& request)
    : KivdRunner(manager, kModule), manager_(manager), request_(request) {}

PerformCode KivdrRemoveTargetSupplier::step() {
    ResponderLink& link = manager_.get_link();
    if (pending_) {
        if (link.has_open_target_request())
            return PerformCode::kIdle;
    } else if (request_.has_next_target()) {
        pending_ = request_.next_target();
        // A peer might join it to its current directory, and remove that.
        if (pending_->empty())
            throw KivdException(kSource, "A target is empty.", reason::kFileNotFound);
        // Before the peer can answer for it.
        manager_.add_target(*pending_);
    } else {
        link.offer_target_finished();
        return finish();
    }

    if (!link.offer_target(*pending_))
        return PerformCode::kIdle;
    pending_.reset();
    return PerformCode::kProgress;
}

}  // namespace _kiv::driver::remove::responder

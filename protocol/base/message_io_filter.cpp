#include "protocol/base/message_io_filter.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::filter {
namespace {

using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::proto::msg::filter::KivpMessageIOFilter";

}  // namespace

void KivpMessageIOFilter::write(zelt::ByteView) {
    throw_internal_error<ZeltStdException>(kSource);
}

std::size_t KivpMessageIOFilter::read(zelt::MutableByteView, ReadPosition) {
    throw_internal_error<ZeltStdException>(kSource);
}

void KivpMessageIOFilter::commit(std::size_t) {
    throw_internal_error<ZeltStdException>(kSource);
}

void KivpMessageIOFilter::set_callback(KivpMessageIOFilterCallback* callback) {
    callback_ = callback;
    zelt_log_debug(kSource, "set_callback done (%p).", static_cast<void*>(callback));
}

bool KivpMessageIOFilter::is_app_finished() const {
    if (!callback_)
        return false;
    zelt_log_debug(kSource, "is_app_finished callback %p ...", static_cast<void*>(callback_));
    return callback_->is_app_finished();
}

}  // namespace _kiv::proto::msg::filter

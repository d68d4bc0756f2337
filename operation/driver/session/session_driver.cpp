#include "operation/driver/session/session_driver.h"

#include "protocol/base/version_features.h"

namespace _kiv::driver::_session {

bool KivdSessionDriver::can_announce_no_more_msgs() const noexcept {
    using proto::version::Feature;
    using proto::version::KivpProtocolVersionUtility;
    return handler_.has_opseq() &&
           KivpProtocolVersionUtility::is_available(Feature::kEndOfMessagesNotice, get_peer_proto_ver());
}

PathForm KivdSessionDriver::effective_form(PathForm form) const {
    return form == PathForm::kCanonical && !handler_.is_resolve_enabled() ? PathForm::kNormalized : form;
}

AccessStatus KivdSessionDriver::check_access(const _rt::KivFile& file, AccessType access, PathForm form) const {
    return roots_.check_access(file, access, effective_form(form));
}

AccessStatus KivdSessionDriver::check_same_root(const _rt::KivFile& first, const _rt::KivFile& second,
                                                PathForm form) const {
    return roots_.check_same_root(first, second, effective_form(form));
}

}  // namespace _kiv::driver::_session

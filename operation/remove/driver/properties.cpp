#include "operation/remove/driver/properties.h"

#include <algorithm>

#include "operation/remove/driver/remove_session.h"

namespace _kiv::driver::remove {

void KivdrProperties::setup(RemoveSession& session, const DriverSettings& settings) {
    KivdProperties::setup(session, settings);

    const RemoveRequest& request = session.get_request();
    targets_ = request.get_received_targets();
    all_targets_ = request.are_targets_sent();
    options_ = request.get_remove_options();

    no_diskio_ = session.is_no_diskio();
    no_diskio_file_count_ = session.get_nodiskio_file_count();
    no_diskio_file_size_ = session.get_nodiskio_file_size();
}

std::size_t KivdrProperties::get_target_count() const noexcept {
    return std::max<std::size_t>(targets_.size(), all_targets_ ? 0 : 2);
}

}  // namespace _kiv::driver::remove

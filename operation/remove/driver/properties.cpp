#include "operation/remove/driver/properties.h"

#include <algorithm>

#include "operation/remove/driver/remove_session.h"

namespace _kiv::driver::remove {

void KivdrProperties::setup(RemoveSession& session, const DriverSettings& settings) {
    KivdProperties::setup(session, settings);

    targets_.clear();
    for (std::size_t index = 0; index < session.get_received_target_count(); ++index)
        targets_.push_back(session.get_received_target(index));
    all_targets_ = session.are_targets_sent();
    options_ = session.get_remove_options();

    no_diskio_ = session.is_no_diskio();
    no_diskio_file_count_ = session.get_nodiskio_file_count();
    no_diskio_file_size_ = session.get_nodiskio_file_size();
}

std::size_t KivdrProperties::get_target_count() const noexcept {
    return std::max<std::size_t>(targets_.size(), all_targets_ ? 0 : 2);
}

}  // namespace _kiv::driver::remove

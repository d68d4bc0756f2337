/*
 * Resets host properties in two ways: back to defaults with some fields kept, or to zero for the
 * listed fields.
 */
#include "kiv/prop/host_properties.h"

#include <tuple>

namespace kiv::_prop {

void KivHostProperties::restore_defaults() {
    // Returns a tuple of references, so assigning one tuple to another writes straight into the
    // fields.
    const auto kept = [](KivHostProperties& values) {
        return std::tie(values.application_log_rolling_, values.transport_log_rolling_, values.transport_log_option_,
                        values.result_file_path_, values.host_text_);
    };
    KivHostProperties old = std::exchange(*this, {});
    kept(*this) = kept(old);
}

void KivHostProperties::clear_values() noexcept {
    set_to_zero(result_file_given_, application_log_, application_log_security_ex_, transport_log_,
                transport_log_option_, host_value_a_, host_value_b_, host_value_c_, host_size_, host_count_,
                host_limit_a_, host_limit_b_);
}

}  // namespace kiv::_prop

/*
 * Checks and stores mode modifiers, and resets the switches and targets of an attribute change.
 */
#include "kiv/prop/other_properties.h"

#include <algorithm>

#include "product/services/attributes/mode_modifier.h"

namespace kiv::_prop {

void ChangeAttributeValues::set_mode_modifiers(std::string expression) {
    _kiv::util::KivuUnixModeModifiersParser parser(expression);
    // Parses to the end before storing, so an expression that makes the parser throw leaves the
    // old one in place.
    for (parser.start(); parser.has_next();)
        parser.next();
    mode_modifiers_ = std::move(expression);
}

void KivChangeAttributeProperties::reset() {
    constexpr std::size_t kRestoredSwitches = 6;
    // Switches from index 6 on keep their values.
    std::copy_n(KivChangeAttributeProperties().switches_.begin(), kRestoredSwitches, switches_.begin());
    clear_targets();
}

}  // namespace kiv::_prop

/*
 * Wipes a text's old content before it is replaced or destroyed; self-assignment is skipped, since
 * wiping would empty the source too.
 */
#include "kiv/fields.h"

#include "runtime/core/strings.h"

namespace kiv::_prop {

WipedText& WipedText::operator=(const WipedText& other) {
    if (this != &other) {
        zelt::_rt::zelt_string_wipe(text_);
        text_ = other.text_;
    }
    return *this;
}

WipedText::~WipedText() {
    zelt::_rt::zelt_string_wipe(text_);
}

}  // namespace kiv::_prop

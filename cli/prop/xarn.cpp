#include "cli/prop/xarn.h"

#include "cli/prop/primitives.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIXarnProperty";

struct Keyword {
    bool matches(std::string_view text) const {
        return equals_ignore_case(text, letter) || equals_ignore_case(text, word);
    }

    std::string_view letter;
    std::string_view word;
};

constexpr Keyword kDefault{"D", "DEFAULT"};
constexpr Keyword kNone{"N", "NONE"};
constexpr Keyword kModes[] = {{"M", "MODEST"}, {"F", "FAIR"}, {"S", "FAIR_FAST_START"}, {"A", "AGGRESSIVE"}};

std::string_view mode_named(std::string_view text) {
    for (const Keyword& mode : kModes) {
        if (mode.matches(text))
            return text.size() == 1 ? mode.word : text;
    }
    throw ZeltIllegalArgumentException(kSource);
}

/// The transport refuses a size of 0, which is also what a text that is no size reads as: either would end the run as a
/// connection that failed.
std::int64_t size_named(std::string_view text, std::int64_t limit = INT64_MAX) {
    const std::int64_t size = parse::amount(text, limit);
    if (size == 0)
        throw ZeltIllegalArgumentException(kSource,
                                           "A size is a number of bytes above 0, with an optional unit, as in 4M.");
    return size;
}

}  // namespace

std::uint16_t KivCLIXarnProperty::get_port() const {
    return required(port_, kSource);
}

void KivCLIXarnProperty::set_port(std::string_view text) {
    port_ = kDefault.matches(text) ? kDefaultPort : parse::port(text);
}

void KivCLIXarnProperty::set_cong_control(std::string_view text) {
    cong_control_ = kDefault.matches(text) ? "" : mode_named(text);
    mark_specified();
}

void KivCLIXarnProperty::set_sending_buffer_size(std::string_view text) {
    sending_buffer_size_ = kDefault.matches(text) ? kDefaultSendingBufferSize : size_named(text);
    mark_specified();
}

void KivCLIXarnProperty::set_receiving_buffer_size(std::string_view text) {
    receiving_buffer_size_ = kDefault.matches(text) ? kDefaultReceivingBufferSize : size_named(text);
    mark_specified();
}

void KivCLIXarnProperty::set_mss(std::string_view text) {
    const bool is_fixed = !kDefault.matches(text) && !kNone.matches(text);
    mss_ = is_fixed ? static_cast<std::int32_t>(size_named(text, INT32_MAX)) : kNoFixedMss;
    mark_specified();
}

void KivCLIXarnProperty::take_text(std::string_view text) {
    const auto fields = split_words(text, ":");
    if (fields.size() < 5)
        throw ZeltIllegalArgumentException(kSource);
    set_port(fields[0]);
    set_cong_control(fields[1]);
    set_sending_buffer_size(fields[2]);
    set_receiving_buffer_size(fields[3]);
    set_mss(fields[4]);
}

}  // namespace _kiv::_cli::_common::prop

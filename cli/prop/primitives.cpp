#include "cli/prop/primitives.h"

#include <charconv>
#include <cstdlib>
#include <utility>

#include "product/services/util/number_in_bytes_or_bits.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::equals_ignore_case;

template <class Range>
Range within(std::string_view text, zelt::_rt::Origin origin, const char* complaint) {
    const std::int64_t value = parse::int64(text);
    if (!std::in_range<Range>(value))
        throw zelt::_rt::ZeltIllegalArgumentException(origin, complaint);
    return static_cast<Range>(value);
}

constexpr char kNotUnsigned[] = "The given unsigned integer value in string is over the range.";

}  // namespace

std::string parse::text(std::string_view text) {
    return std::string(text);
}

bool parse::boolean(std::string_view text) {
    return equals_ignore_case(text, "yes");
}

std::int16_t parse::int16(std::string_view text) {
    return static_cast<std::int16_t>(within<std::uint16_t>(text, "_kiv::_cli::_common::prop::KivCLIShortProperty",
                                                           "The given short value in string is over the range."));
}

std::uint16_t parse::uint16(std::string_view text) {
    return within<std::uint16_t>(text, "_kiv::_cli::_common::prop::KivCLIUShortProperty", kNotUnsigned);
}

std::uint16_t parse::port(std::string_view text) {
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port == 0)
        throw zelt::_rt::ZeltIllegalArgumentException("_kiv::_cli::_common::prop::KivCLIUShortProperty",
                                                      "A port is a whole number from 1 to 65535.");
    return port;
}

std::int32_t parse::int32(std::string_view text) {
    return within<std::int32_t>(text, "_kiv::_cli::_common::prop::KivCLIIntegerProperty",
                                "The given integer value in string is over the range.");
}

std::uint32_t parse::uint32(std::string_view text) {
    return within<std::uint32_t>(text, "_kiv::_cli::_common::prop::KivCLIUIntegerProperty", kNotUnsigned);
}

std::int64_t parse::int64(std::string_view text) {
    return zelt::_rt::zelt_atoll(std::string(text));
}

std::uint64_t parse::uint64(std::string_view text) {
    return std::strtoull(std::string(text).c_str(), nullptr, 10);
}

std::size_t parse::size(std::string_view text) {
    return static_cast<std::size_t>(int64(text));
}

std::int64_t parse::amount(std::string_view text, std::int64_t limit) {
    const std::uint64_t bytes = util::KivuNumberInBytesOrBits::parse_number(text);
    return std::cmp_less(bytes, limit) ? static_cast<std::int64_t>(bytes) : limit;
}

void KivCLIStrictHostKeyCheckingProperty::validate(std::string_view text) {
    if (!equals_ignore_case(text, "yes") && !equals_ignore_case(text, "no") && !equals_ignore_case(text, "ask"))
        throw KivCLIPropertyException("_kiv::_cli::_common::prop::KivCLIStrictHostKeyCheckingProperty",
                                      ConfigError::kBadValue);
}

KivCLIStrictHostKeyCheckingProperty KivCLIStrictHostKeyCheckingProperty::from_value(std::string name,
                                                                                    std::string_view value,
                                                                                    bool specified) {
    KivCLIStrictHostKeyCheckingProperty property(std::move(name), specified);
    property.take_text(value);
    return property;
}

bool KivCLIStrictHostKeyCheckingProperty::is_yes() const noexcept {
    return equals_ignore_case(value_, "yes");
}

bool KivCLIStrictHostKeyCheckingProperty::is_no() const noexcept {
    return equals_ignore_case(value_, "no");
}

bool KivCLIStrictHostKeyCheckingProperty::is_ask() const noexcept {
    return equals_ignore_case(value_, "ask");
}

void KivCLIStrictHostKeyCheckingProperty::take_text(std::string_view text) {
    validate(text);
    value_ = text;
}

}  // namespace _kiv::_cli::_common::prop

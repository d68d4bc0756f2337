#include "kiv/command/command_properties.h"

#include <algorithm>
#include <span>

#include "api/prop/method_names.h"
#include "runtime/core/strings.h"

namespace kiv::command {
namespace {

using zelt::_rt::equals_ignore_case;

constexpr char kCommandSource[] = "kiv::command::KivCommandProperties";

std::int32_t code_of(std::span<const std::string_view> names, std::string_view name) {
    const auto found = std::ranges::find_if(names, [&](auto known) { return equals_ignore_case(known, name); });
    if (found == names.end())
        throw zelt::_rt::ZeltIllegalArgumentException(kCommandSource);
    return static_cast<std::int32_t>(found - names.begin());
}

}  // namespace

std::int32_t KivCommandProperties::to_crypt_method(std::string_view name) {
    // CBC comes with an HMAC unless its name says otherwise, so that has two names.
    if (zelt::_rt::to_upper(name).ends_with("/CBC/HMAC"))
        name = name.substr(0, name.rfind('/'));
    return code_of(_prop::kCryptMethodNames, name);
}

std::int32_t KivCommandProperties::to_digest_method(std::string_view name) {
    return code_of(_prop::kDigestMethodNames, name);
}

void KivCommandProperties::copy_command_values(const KivCommandProperties& other) {
    HostValues::operator=(other);
    SessionValues::operator=(other);
}

void KivCommandProperties::detach_operation_properties() noexcept {
    detach(kCommandSource);
}

const KivCommandProperties& KivCommandProperties::ensure_operation_properties() const {
    attached();
    return *this;
}

}  // namespace kiv::command

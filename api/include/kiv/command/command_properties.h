#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "kiv/prop/host_properties.h"
#include "kiv/prop/operation_properties.h"
#include "kiv/prop/session_properties.h"

namespace kiv::command {

/// All that a command is created from: the settings of the local side, of the session and of the operation. The command
/// copies what it needs, so the object may go once the command exists. One thread at a time.
class KivCommandProperties : public _prop::HostValues, public _prop::SessionValues, public _prop::OperationValues {
public:
    virtual ~KivCommandProperties() = default;

    virtual std::unique_ptr<KivCommandProperties> clone() const = 0;

    // The code for a name such as "AES256/GCM" or "SHA256", in any case. `ZeltIllegalArgumentException` for others.
    static std::int32_t to_crypt_method(std::string_view name);
    static std::int32_t to_digest_method(std::string_view name);

    /// Copies the settings of the local side and of the session, from the properties of any command.
    void copy_command_values(const KivCommandProperties& other);

    /// From now on the accessors of `OperationValues` throw `ZeltIllegalStateException`, as the next one does.
    void detach_operation_properties() noexcept;
    const KivCommandProperties& ensure_operation_properties() const;
};

}  // namespace kiv::command

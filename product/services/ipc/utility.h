#pragma once

#include <string>
#include <string_view>

namespace _kiv::ipc {

class KivInterProcessUtility {
public:
    /// The creator of a shared-memory segment gives no name and gets the base name with a random suffix. Anyone else
    /// gives a name that begins with the base name, goes on with it, and gets the empty text. Otherwise this throws
    /// `ZeltIllegalArgumentException`.
    static std::string make_shared_name(std::string_view given_name, std::string_view base_name, bool creating);
};

}  // namespace _kiv::ipc

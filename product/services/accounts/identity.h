#pragma once

// Giving up root for good. Both return 0, or -1 at the first step that fails; the process must not go on after that.

#include <string>

namespace _kiv::_std {

/// Takes on the user's ids and groups. Succeeds without a change unless the real user is root and the named one is not.
[[nodiscard]] int switch_uid_gid(const std::string& user_name);

/// Where root is only acting as a user, makes that user's ids the real and the saved ones too.
[[nodiscard]] int make_effective_ids_permanent() noexcept;

}  // namespace _kiv::_std

#pragma once

namespace zelt::security::ZeltPKIUtility {

// OpenSSL 3 starts and finishes by itself.
inline int startup() noexcept {
    return 1;
}
inline int cleanup(int value) noexcept {
    return value;
}

}  // namespace zelt::security::ZeltPKIUtility

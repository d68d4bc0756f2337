#pragma once

#include <memory>
#include <string>

#include "product/services/util/hash_wrapper.h"

namespace _kiv::security {

/// Makes hashes from two configured names: a cryptographic digest for the uses that must withstand an attacker, and any
/// digest, hash or checksum for the rest. Either name may be empty.
class KivsHashManager {
public:
    /// The kind that the first name serves.
    static constexpr int kSecureKind = 2;

    /// A first name that is not one of the accepted digests, spelled exactly, raises `ZeltIllegalArgumentException`.
    KivsHashManager(std::string secure_name, std::string other_name);
    static std::unique_ptr<KivsHashManager> create(std::string secure_name, std::string other_name) {
        return std::make_unique<KivsHashManager>(std::move(secure_name), std::move(other_name));
    }

    const std::string& get_name(int kind) const noexcept { return kind == kSecureKind ? secure_name_ : other_name_; }
    /// Null for an empty name. An unknown one raises `ZeltIllegalArgumentException`.
    std::unique_ptr<util::KivuHashWrapper> make_hash(int kind) const;

private:
    std::string secure_name_;
    std::string other_name_;
};

}  // namespace _kiv::security

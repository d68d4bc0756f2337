/*
 * Builds a hash engine for a configured name and wraps it for the caller. The constructor checks
 * the first name against a fixed list, while the second is looked up only when make_hash needs it.
 */
#include "auth/hash_manager.h"

#include <algorithm>
#include <string_view>

namespace _kiv::security {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::security::ZeltMessageDigest;
using zelt::util::hash::ZeltChecksum;
using zelt::util::hash::ZeltNonCryptographicHash;

constexpr char kSource[] = "_kiv::security::KivsHashManager";
constexpr std::string_view kSecureNames[] = {"SHA-1",      "SHA-224",    "SHA-256", "SHA-384",   "SHA-512",
                                             "RIPEMD-256", "RIPEMD-320", "Tiger",   "Whirlpool", "MD5"};

// The first family that supports the name supplies the engine, so this order decides for a name
// that several of them know.
std::unique_ptr<util::KivuHashWrapper::Engine> make_engine(const std::string& name) {
    if (ZeltMessageDigest::is_supported(name))
        return ZeltMessageDigest::get_instance(name);
    if (ZeltNonCryptographicHash::is_supported(name))
        return ZeltNonCryptographicHash::get_instance(name);
    if (ZeltChecksum::is_supported(name))
        return ZeltChecksum::get_instance(name);
    throw ZeltIllegalArgumentException(kSource);
}

}  // namespace

KivsHashManager::KivsHashManager(std::string secure_name, std::string other_name)
    : secure_name_(std::move(secure_name)), other_name_(std::move(other_name)) {
    // The members are read because the parameters have been moved from. The match is
    // case-sensitive: "sha-256" is refused, while an empty name passes.
    if (!secure_name_.empty() && std::ranges::find(kSecureNames, secure_name_) == std::end(kSecureNames))
        throw ZeltIllegalArgumentException(kSource);
}

std::unique_ptr<util::KivuHashWrapper> KivsHashManager::make_hash(int kind) const {
    const std::string& name = get_name(kind);
    if (name.empty())
        return nullptr;
    try {
        return util::KivuHashWrapper::create(make_engine(name));
    } catch (const zelt::security::ZeltNoSuchAlgorithmException& refusal) {
        // make_engine has asked is_supported beforehand, so a refusal here counts as an internal
        // error.
        zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource, refusal);
    }
}

}  // namespace _kiv::security

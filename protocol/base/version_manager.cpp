#include "protocol/base/version_manager.h"

#include <array>

namespace _kiv::proto::version {
namespace {

using V = KivpProtocolVersion;

constexpr std::array kSupportedRanges = {
    V::range(V::make(0, 0), V::make(0, 1)),
    V::range(V::make(1, 0), V::make(1, 5)),
    V::range(V::make(2, 0), kCurrentVersion),
};

}  // namespace

Version require_supported_version(zelt::_rt::Origin origin, Version version) {
    for (const VersionRange range : kSupportedRanges) {
        if (V::low_of(range) <= version && version <= V::high_of(range))
            return version;
    }
    throw KivpIncompatibleProtocolVersionException(origin);
}

std::unique_ptr<KivpProtocolVersionManager> create_version_manager(bool serving_side) {
    return serving_side ? KivpProtocolVersionServerManager::create_instance()
                        : KivpProtocolVersionClientManager::create_instance();
}

}  // namespace _kiv::proto::version

#pragma once

#include <memory>

#include "product/services/protocol_version.h"
#include "protocol/base/exception.h"

namespace _kiv::proto::version {

/// The two sides have no protocol version in common.
using KivpIncompatibleProtocolVersionException =
    zelt::_rt::ExceptionType<"_kiv::proto::version::KivpIncompatibleProtocolVersionException", KivpException>;

/// The version itself when this build supports it: 0.0 to 0.1, 1.0 to 1.5, 2.0 to 2.2.
Version require_supported_version(zelt::_rt::Origin origin, Version version);

/// Both sides support the same versions, and refuse the others in their own name.
template <zelt::_rt::TypeText Name>
class SideVersionManager final : public KivpProtocolVersionManager {
public:
    static std::unique_ptr<KivpProtocolVersionManager> create_instance() {
        return std::make_unique<SideVersionManager>();
    }

    VersionRange negotiate(Version offered) const override {
        return KivpProtocolVersion::single(require_supported_version(Name.text, offered));
    }
    bool validate(Version chosen) const override {
        require_supported_version(Name.text, chosen);
        return true;
    }
};

using KivpProtocolVersionClientManager = SideVersionManager<"_kiv::proto::version::KivpProtocolVersionClientManager">;
using KivpProtocolVersionServerManager = SideVersionManager<"_kiv::proto::version::KivpProtocolVersionServerManager">;

std::unique_ptr<KivpProtocolVersionManager> create_version_manager(bool serving_side);

}  // namespace _kiv::proto::version

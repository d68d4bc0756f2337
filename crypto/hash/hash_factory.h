#pragma once

#include <memory>
#include <string_view>

#include "crypto/hash/authentication_code.h"
#include "crypto/hash/hash_transformation.h"

namespace zelt::security::_hash {

/// Engines by name, in whatever case. An unknown name throws `ZeltNoSuchAlgorithmException`. Any thread.
class ZeltHashTransformationFactory {
public:
    static std::unique_ptr<ZeltHashTransformation> create_hash(std::string_view name);
    static std::unique_ptr<ZeltAuthenticationMessageCode> create_mac(std::string_view name);
};

}  // namespace zelt::security::_hash

#pragma once

// The engines that do not come from the cryptographic library.

#include <memory>

#include "crypto/hash/hash_transformation.h"

namespace zelt::security::_hash {

// MurmurHash3 x86_32 and x86_128, little-endian. Each update is hashed on its own, seeded with the result so far.
std::unique_ptr<ZeltHashTransformation> create_murmur32();
std::unique_ptr<ZeltHashTransformation> create_murmur128();

// xxHash with seed 0, in its canonical, big-endian form.
std::unique_ptr<ZeltHashTransformation> create_xxh32();
std::unique_ptr<ZeltHashTransformation> create_xxh64();
std::unique_ptr<ZeltHashTransformation> create_xxh3();
std::unique_ptr<ZeltHashTransformation> create_xxh128();

}  // namespace zelt::security::_hash

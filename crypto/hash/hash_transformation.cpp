/*
 * Checks the buffer before the engine runs, so write_digest may fill digest_size_ bytes without a
 * check of its own.
 */
#include "crypto/hash/hash_transformation.h"

#include "crypto/exceptions.h"

namespace zelt::security::_hash {

std::size_t ZeltHashTransformation::digest(MutableByteView output) {
    if (output.size() < digest_size_)
        throw ZeltDigestException(kSource, "Insufficient buffer to save digest value.");
    write_digest(output.data());
    return digest_size_;
}

}  // namespace zelt::security::_hash

/*
 * Fills a buffer, or one 32-bit value by the same loop, through `getrandom`.
 */
#include "runtime/core/std/random.h"

#include <sys/random.h>

#include "runtime/core/descriptor.h"

int zelt_random_bytes(zelt::MutableByteView bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t size = zelt::retry_interrupted([&] { return getrandom(bytes.data(), bytes.size(), 0); });
        if (size < 0)
            return errno;
        // A call may deliver less than was asked, so the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(size));
    }
    return 0;
}

int zelt_random_u32(std::uint32_t& value) noexcept {
    return zelt_random_bytes({reinterpret_cast<std::uint8_t*>(&value), sizeof value});
}

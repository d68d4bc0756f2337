/*
 * Refuses a null engine at construction and gives derived classes a name lookup that ignores case.
 */
#include "crypto/hash/named_hash.h"

#include <algorithm>

#include "runtime/core/strings.h"

namespace zelt::security::_hash {
namespace {

constexpr char kSource[] = "zelt::security::_hash::NamedHash";

}  // namespace

NamedHash::NamedHash(std::string_view algorithm, std::unique_ptr<ZeltHashTransformation> engine)
    : algorithm_(algorithm), engine_(std::move(engine)) {
    // The inline methods in the header dereference engine_ unchecked and rely on this test.
    if (!engine_)
        _rt::throw_internal_error(kSource);
}

bool NamedHash::is_among(std::span<const std::string_view> names, std::string_view name) noexcept {
    return std::ranges::any_of(names, [&](std::string_view known) { return _rt::equals_ignore_case(known, name); });
}

}  // namespace zelt::security::_hash

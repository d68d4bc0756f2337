#pragma once

// RFC 4648.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/secret.h"

enum class Base64Alphabet {
    kStandard,
    kUrlSafe,  ///< Written without padding.
};

std::string base64_encode(zelt::ByteView bytes, Base64Alphabet alphabet = Base64Alphabet::kStandard);

/// Nothing for an invalid text. The bytes wipe themselves, since they are mostly keys.
std::optional<zelt::SecretBytes> base64_decode(std::string_view text,
                                               Base64Alphabet alphabet = Base64Alphabet::kStandard);

/// How many leading characters are "=" or of the alphabet.
std::size_t base64_valid_length(std::string_view text, Base64Alphabet alphabet = Base64Alphabet::kStandard) noexcept;

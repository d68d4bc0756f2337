#pragma once

#include <cstdint>
#include <string_view>

#include "pki/keyfile/formats.h"
#include "pki/keyfile/rsa_key.h"
#include "runtime/core/std/base64.h"
#include "runtime/core/std/binary.h"

namespace zelt::security::_pki {

inline constexpr std::string_view kSshRsa = "ssh-rsa";

/// Reads the data types of RFC 4251, section 5, and refuses the key when they run out.
class SshFields {
public:
    explicit SshFields(ByteView bytes) : rest_(bytes) {}

    std::uint32_t next_number() { return present(zelt_read_be32(rest_)); }
    ByteView next_bytes() { return present(zelt_read_be32_string(rest_)); }
    std::string_view next_text() { return text_of(next_bytes()); }
    ByteView rest() const noexcept { return rest_; }

    void expect_rsa() {
        if (next_text() != kSshRsa)
            refuse(kNotRsa);
    }

private:
    template <class Value>
    static Value present(std::optional<Value> field) {
        if (!field)
            refuse(kDamaged);
        return *field;
    }

    ByteView rest_;
};

/// The public key blob of RFC 4253, section 6.6.
inline RsaPublicNumbers read_public_blob(ByteView blob) {
    SshFields fields(blob);
    fields.expect_rsa();
    const ByteView e = fields.next_bytes();
    const ByteView n = fields.next_bytes();
    if (!fields.rest().empty())
        refuse(kDamaged);
    return {.n = n, .e = e};
}

inline SecretBytes decode_base64(std::string_view text) {
    auto bytes = base64_decode(text);
    if (!bytes)
        refuse(kDamaged);
    return std::move(*bytes);
}

}  // namespace zelt::security::_pki

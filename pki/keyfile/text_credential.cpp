#include "pki/keyfile/text_credential.h"

#include <utility>

#include "pki/keyfile/formats.h"
#include "pki/keyfile/lines.h"
#include "runtime/core/exception.h"
#include "runtime/core/strings.h"

namespace zelt::security {

using _rt::equals_ignore_case;
using _rt::ZeltIllegalArgumentException;

namespace {

constexpr char kSource[] = "zelt::security::ZeltPKITextEncodedCredential";

enum class Match { kWholeLine, kPrefix };

struct Format {
    ZeltTextKind kind;
    ZeltCredentialClass credential_class;
    Match match;
    const char* first_line;
    const char* last_line;

    bool matches(std::string_view line, std::string_view mark) const {
        return match == Match::kPrefix ? line.starts_with(mark) : equals_ignore_case(line, mark);
    }
};

using Kind = ZeltTextKind;
using Class = ZeltCredentialClass;

#define PEM_ARMOUR(label) Match::kWholeLine, "-----BEGIN " label "-----", "-----END " label "-----"
constexpr Format kFormats[] = {
    {Kind::kCertificate, Class::kCertificate, PEM_ARMOUR("CERTIFICATE")},
    {Kind::kTrustedCertificate, Class::kCertificate, PEM_ARMOUR("TRUSTED CERTIFICATE")},
    {Kind::kCrl, Class::kCrl, PEM_ARMOUR("X509 CRL")},
    {Kind::kPrivateKey, Class::kPrivateKey, PEM_ARMOUR("PRIVATE KEY")},
    {Kind::kRsaPrivateKey, Class::kPrivateKey, PEM_ARMOUR("RSA PRIVATE KEY")},
    {Kind::kOpenSshPrivateKey, Class::kPrivateKey, PEM_ARMOUR("OPENSSH PRIVATE KEY")},
    {Kind::kPutty2, Class::kPrivateKey, Match::kPrefix, "PuTTY-User-Key-File-2", "Private-MAC"},
    {Kind::kPutty3, Class::kPrivateKey, Match::kPrefix, "PuTTY-User-Key-File-3", "Private-MAC"},
    {Kind::kPublicKey, Class::kPublicKey, PEM_ARMOUR("PUBLIC KEY")},
    {Kind::kRsaPublicKey, Class::kPublicKey, PEM_ARMOUR("RSA PUBLIC KEY")},
    {Kind::kOpenSshPublicKey, Class::kPublicKey, Match::kPrefix, "ssh-rsa", "ssh-rsa"},
    {Kind::kSsh2PublicKey, Class::kPublicKey, Match::kWholeLine, "---- BEGIN SSH2 PUBLIC KEY ----",
     "---- END SSH2 PUBLIC KEY ----"},
};
#undef PEM_ARMOUR

/// Keys in PEM that are no RSA key, or whose encryption is not read.
constexpr std::pair<const char*, const char*> kUnreadKeys[] = {
    {"-----BEGIN ENCRYPTED PRIVATE KEY-----", "The key is in encrypted PKCS #8 form, which is not read."},
    {"-----BEGIN EC PRIVATE KEY-----", _pki::kNotRsa},
    {"-----BEGIN DSA PRIVATE KEY-----", _pki::kNotRsa},
};

const Format& format_of(ZeltTextKind kind) {
    for (const Format& format : kFormats) {
        if (format.kind == kind)
            return format;
    }
    _rt::throw_internal_error(kSource);
}

}  // namespace

const char* first_line_of(ZeltTextKind kind) {
    return format_of(kind).first_line;
}

const char* last_line_of(ZeltTextKind kind) {
    return format_of(kind).last_line;
}

ZeltCredentialClass class_of(ZeltTextKind kind) {
    return format_of(kind).credential_class;
}

const char* why_key_is_unread(std::string_view first_line) {
    for (const auto& [line, reason] : kUnreadKeys) {
        if (equals_ignore_case(first_line, line))
            return reason;
    }
    return nullptr;
}

std::optional<ZeltPKITextEncodedCredential> ZeltPKITextEncodedCredential::from_first_line(std::string_view line) {
    for (const Format& format : kFormats) {
        if (format.matches(line, format.first_line)) {
            ZeltPKITextEncodedCredential credential(format.kind);
            credential.load_line(line);
            return credential;
        }
    }
    return std::nullopt;
}

ZeltPKITextEncodedCredential ZeltPKITextEncodedCredential::from_text(std::string_view text,
                                                                     std::string_view expected_type) {
    text = _pki::without_empty_lines(text);
    auto credential = from_first_line(_pki::take_line(text));
    if (!credential)
        throw ZeltIllegalArgumentException(kSource, "The text is of no known key or certificate format.");
    if (!expected_type.empty() && !credential->is_type(expected_type))
        throw ZeltIllegalArgumentException(kSource, "The text is not of the expected format.");

    while (!credential->is_complete()) {
        if (text.empty())
            throw ZeltIllegalArgumentException(kSource, "The text ends before its last line.");
        credential->load_line(_pki::take_line(text));
    }
    return std::move(*credential);
}

bool ZeltPKITextEncodedCredential::load_line(std::string_view line) {
    text_.append(line);
    text_.append("\n");
    const Format& format = format_of(kind_);
    complete_ = format.matches(line, format.last_line);
    return complete_;
}

bool ZeltPKITextEncodedCredential::is_type(std::string_view type) const {
    return equals_ignore_case(get_type(), type);
}

}  // namespace zelt::security

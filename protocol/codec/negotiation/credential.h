#pragma once

#include "protocol/codec/bundle.h"

namespace _kiv::proto::msg::_struct::body {

/// A message (the first string) and its signature (the second).
class KivpStructDigitalSignature final : public ValueStructure<"DigitalSignature", KivpStructDigitalSignature> {
public:
    static constexpr std::size_t kHeaderSize = 8;

    KIV_FIELD(std::uint8_t, get_kind, set_kind, kind_);
    KIV_STRING(get_first, get_first_length, first_);
    KIV_STRING(get_second, get_second_length, second_);
    void set_first(ByteView bytes) { first_ = zelt::copy_of(checked_string(kSource, bytes)); }
    void set_second(ByteView bytes) { second_ = zelt::copy_of(checked_string(kSource, bytes)); }

    void code(Fields& io);

private:
    std::uint8_t kind_ = 0;
    Bytes first_;
    Bytes second_;
};

/// An encoded certificate or public key, which the codec does not look into, and maybe a signature.
class KivpStructX509CredentialExtensionBody final
    : public Body<"X509Credential", body_type::kX509Credential, Length::kPadded, Trace::kElided>,
      public FlagByte {
public:
    static constexpr std::uint8_t kCertificate = 0x80;
    static constexpr std::uint8_t kPublicKey = 0x40;
    /// Kept by `set_signature` and `remove_signature`. A body whose flag says otherwise than they did is not written.
    static constexpr std::uint8_t kSigned = 0x01;

    KIV_STRING(get_encoded, get_encoded_length, encoded_);
    void set_encoded(ByteView encoded) { store(encoded_, encoded); }

    bool has_signature() const noexcept { return signature_.has_value(); }
    void set_signature(std::uint8_t kind, ByteView first, ByteView second);
    void remove_signature() noexcept;
    KIV_GET(get_signature_kind, signature_, get_kind);
    KIV_GET(get_signature_first, signature_, get_first);
    KIV_GET(get_signature_first_length, signature_, get_first_length);
    KIV_GET(get_signature_second, signature_, get_second);
    KIV_GET(get_signature_second_length, signature_, get_second_length);

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override { return hex_fields(flags_, encoded_); }

    Bytes encoded_;
    std::optional<KivpStructDigitalSignature> signature_;
};

/// A server's proof of identity: its signed certificate or key, then the certificates of its chain.
class KivpStructX509CredentialExtensionBundle final
    : public BodyRun<"X509Credential", KivpStructX509CredentialExtensionBody> {
public:
    KIV_TEST(has_current_body_flags, bodies_, has_flags, std::uint8_t);
    KIV_SET(add_flags, bodies_, add_flags, std::uint8_t);
    KIV_SET(remove_flags, bodies_, remove_flags, std::uint8_t);
    KIV_SET(set_encoded, bodies_, set_encoded, ByteView);
    KIV_GET(get_encoded, bodies_, get_encoded);
    KIV_GET(get_encoded_length, bodies_, get_encoded_length);

    KIV_GET(has_signature, bodies_, has_signature);
    void set_signature(std::uint8_t kind, ByteView first, ByteView second) {
        bodies_.ensure_current().set_signature(kind, first, second);
    }
    KIV_DO(remove_signature, bodies_, remove_signature);
    KIV_GET(get_signature_kind, bodies_, get_signature_kind);
    KIV_GET(get_signature_first, bodies_, get_signature_first);
    KIV_GET(get_signature_first_length, bodies_, get_signature_first_length);
    KIV_GET(get_signature_second, bodies_, get_signature_second);
    KIV_GET(get_signature_second_length, bodies_, get_signature_second_length);
};

}  // namespace _kiv::proto::msg::_struct::body

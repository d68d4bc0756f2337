#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include "pki/keyfile/der_converter.h"
#include "pki/keyfile/encoded_text.h"
#include "pki/keyfile/rsa_key.h"
#include "runtime/core/strings.h"
#include "tests/support/pki.h"
#include "tests/support/thrown.h"

namespace zelt::security {
namespace {

using _pki::ZeltDERConverter;
using _rt::ZeltIllegalArgumentException;
using Credential = ZeltPKITextEncodedCredential;
using test::thrown_by;
using testing::HasSubstr;

std::string private_der(std::string_view text, std::string_view pass_phrase = {}) {
    return std::string(
        text_of(ZeltDERConverter::text_to_der(Credential::from_text(text).get_kind(), text, pass_phrase)));
}

std::string public_der(std::string_view text) {
    return std::string(text_of(ZeltDERConverter::text_to_der(Credential::from_text(text).get_kind(), text)));
}

std::string replaced(std::string text, std::string_view search, std::string_view replacement) {
    EXPECT_GT(_rt::zelt_replace_all(text, search, replacement), 0U);
    return text;
}

/// One key, in $KEY, for other people's programs to write in their formats.
class KeyText : public testing::Test {
protected:
    std::string made_by(const std::string& script) const {
        return test::shell("KEY=" + pki_.rsa_key() + R"(
            openssl rsa -in $KEY -traditional -out pkcs1 && echo 'open sesame' > phrase
            ssh() { cp $KEY copy && ssh-keygen -qp -a 2 -f copy "$@" > /dev/null && cat copy; }
            putty() { puttygen pkcs1 -C 'a: comment' -o ppk "$@" && cat ppk; }
        )" + script,
                           pki_.folder().path());
    }

    std::string pkcs8() const { return made_by("openssl pkcs8 -topk8 -nocrypt -in $KEY -outform DER"); }
    std::string pkcs1() const { return made_by("openssl rsa -in $KEY -traditional -outform DER 2> /dev/null"); }
    std::string subject_public_key_info() const { return made_by("openssl pkey -in $KEY -pubout -outform DER"); }
    /// DER in a PEM block with this label.
    std::string pem(const std::string& label, const std::string& der) const {
        pki_.folder().write("der", der);
        return test::shell(
            "echo '-----BEGIN " + label + "-----' && openssl base64 -in der && echo '-----END " + label + "-----'",
            pki_.folder().path());
    }

    test::Pki pki_;
};

constexpr const char* kClearPrivateKeys[] = {
    "cat $KEY", "cat pkcs1", "ssh -N ''", "putty --ppk-param version=2", "putty --ppk-param version=3",
};

TEST_F(KeyText, EveryClearPrivateFormGivesTheSameKeyWhateverThePassPhraseOrLineEnds) {
    const std::string expected = pkcs8();
    for (const char* script : kClearPrivateKeys) {
        SCOPED_TRACE(script);
        const std::string text = made_by(script);
        EXPECT_EQ(private_der(text), expected);
        EXPECT_EQ(private_der(replaced(text, "\n", "\r\n"), "needless"), expected);
    }
    EXPECT_EQ(private_der(replaced(made_by("cat pkcs1"), "RSA PRIVATE KEY", "rsa private key")), expected);
}

/// The usual keys are read without libcrypto's decoders, whose setup costs a login more than all its other key work.
TEST_F(KeyText, ReadsTheUsualFormsWithoutSettingUpLibcrypto) {
    const std::string expected = pkcs8();
    const std::string texts[] = {made_by("cat $KEY"), made_by("cat pkcs1"), made_by("ssh -N ''")};
    const std::string expected_public = subject_public_key_info();
    const std::string public_texts[] = {made_by("openssl pkey -in $KEY -pubout"),
                                        made_by("openssl rsa -in $KEY -RSAPublicKey_out"),
                                        made_by("ssh-keygen -y -f $KEY"), made_by("ssh-keygen -e -f $KEY")};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto reads_alone = [&] {
        const bool read =
            std::ranges::all_of(texts, [&](const std::string& text) { return private_der(text) == expected; }) &&
            std::ranges::all_of(public_texts,
                                [&](const std::string& text) { return public_der(text) == expected_public; });
        // Libcrypto loads its error texts as it sets itself up.
        const bool alone = ERR_reason_error_string(ERR_PACK(ERR_LIB_PEM, 0, PEM_R_NO_START_LINE)) == nullptr;
        // This process ends without destroying the fixture, which would leave its keys behind.
        std::filesystem::remove_all(pki_.folder().path());
        _exit(read && alone ? 0 : 1);
    };
    EXPECT_EXIT(reads_alone(), testing::ExitedWithCode(0), "");
}

/// What is not in exactly the DER that it would be written in goes to the decoders, which judge it as before.
TEST_F(KeyText, ReadsOnlyExactDerWithoutTheDecoders) {
    using _pki::read_usual_rsa_private_key;
    using enum _pki::RsaPrivateForm;
    const std::string info = pkcs8();
    const std::string key = pkcs1();
    const auto usual = [](const std::string& der, _pki::RsaPrivateForm form) {
        const auto read = read_usual_rsa_private_key(bytes_of(der), form);
        return read ? std::optional<std::string>(text_of(*read)) : std::nullopt;
    };
    EXPECT_EQ(usual(info, kPrivateKeyInfo), info);
    EXPECT_EQ(usual(key, kRsaPrivateKey), info);
    EXPECT_EQ(usual(key, kPrivateKeyInfo), std::nullopt);
    EXPECT_EQ(usual(info, kRsaPrivateKey), std::nullopt);

    // The RSAPrivateKey after its 30 82 header: the version, then n, then e = 65537.
    const std::string fields = key.substr(4);
    ASSERT_EQ(fields.substr(0, 3), std::string("\x02\x01\x00", 3));
    const std::size_t e_at = fields.find(std::string("\x02\x03\x01\x00\x01", 5), 3);
    ASSERT_NE(e_at, std::string::npos);
    const auto sequence = [](const std::string& contents) {
        return std::string{'\x30', '\x82', static_cast<char>(contents.size() >> 8),
                           static_cast<char>(contents.size())} +
               contents;
    };
    ASSERT_EQ(sequence(fields), key);
    std::string inconsistent = fields;
    inconsistent[inconsistent.size() / 2] ^= 1;
    const std::string long_e =
        sequence(std::string(fields).replace(e_at, 5, std::string("\x02\x81\x03\x01\x00\x01", 6)));
    const struct {
        const char* what;
        std::string der;
    } kOthers[] = {
        {"a byte after it", key + '\0'},
        {"cut short", key.substr(0, key.size() - 1)},
        {"version 1", sequence(std::string(fields).replace(2, 1, "\x01"))},
        {"e with a needless sign byte",
         sequence(std::string(fields).replace(e_at, 5, std::string("\x02\x04\x00\x01\x00\x01", 6)))},
        {"a negative e", sequence(std::string(fields).replace(e_at + 2, 1, "\x81"))},
        {"a length in more bytes than it needs", std::string("\x30\x83\x00", 3) + key.substr(2)},
        {"a length in the long form that the short one holds", long_e},
        {"numbers that do not belong together", sequence(inconsistent)},
        {"a tenth number", sequence(fields + std::string("\x02\x01\x01", 3))},
    };
    for (const auto& [what, der] : kOthers)
        EXPECT_EQ(usual(der, kRsaPrivateKey), std::nullopt) << what;
    // The decoders read such a length, and the key is the same.
    EXPECT_EQ(private_der(pem("RSA PRIVATE KEY", long_e)), info);
    // PKCS #8 attributes, which the decoders read and drop.
    const std::string with_attributes = info.substr(4) + std::string("\xA0\x00", 2);
    EXPECT_EQ(usual(sequence(with_attributes), kPrivateKeyInfo), std::nullopt);
}

TEST_F(KeyText, ReadsOnlyExactPublicDerWithoutTheDecoders) {
    using _pki::read_usual_rsa_public_key;
    using enum _pki::RsaPublicForm;
    const std::string info = subject_public_key_info();
    const auto usual = [](const std::string& der, _pki::RsaPublicForm form) {
        const auto read = read_usual_rsa_public_key(bytes_of(der), form);
        return read ? std::optional<std::string>(text_of(*read)) : std::nullopt;
    };
    // The SubjectPublicKeyInfo of a 2048-bit key: 30 82 01 22, the algorithm in 15 bytes, 03 82 01 0F 00, and then the
    // RSAPublicKey: 30 82 01 0A, n in 02 82 01 01 00 and 256 bytes, e in 02 03 01 00 01.
    ASSERT_EQ(info.size(), 294U);
    const std::string key = info.substr(24);
    ASSERT_EQ(key.substr(0, 4), std::string("\x30\x82\x01\x0A", 4));
    ASSERT_EQ(key.substr(key.size() - 5), std::string("\x02\x03\x01\x00\x01", 5));
    EXPECT_EQ(usual(info, kSubjectPublicKeyInfo), info);
    EXPECT_EQ(usual(key, kRsaPublicKey), info);
    EXPECT_EQ(usual(key, kSubjectPublicKeyInfo), std::nullopt);
    EXPECT_EQ(usual(info, kRsaPublicKey), std::nullopt);

    const std::string fields = key.substr(4, key.size() - 9);
    const auto sequence = [](const std::string& contents) {
        return std::string{'\x30', '\x82', static_cast<char>(contents.size() >> 8),
                           static_cast<char>(contents.size())} +
               contents;
    };
    const auto around = [&](const std::string& rsa_public_key, std::string unused_bits = std::string(1, '\0')) {
        const std::string bits = unused_bits + rsa_public_key;
        return sequence(
            info.substr(4, 15) +
            std::string{'\x03', '\x82', static_cast<char>(bits.size() >> 8), static_cast<char>(bits.size())} + bits);
    };
    ASSERT_EQ(around(key), info);
    const std::string long_e = around(sequence(fields + std::string("\x02\x81\x03\x01\x00\x01", 6)));
    const struct {
        const char* what;
        std::string der;
    } kOthers[] = {
        {"a byte after it", info + '\0'},
        {"cut short", info.substr(0, info.size() - 1)},
        {"a bit left unused", around(key, "\x01")},
        {"another algorithm", std::string(info).replace(16, 1, "\x05")},
        {"e with a needless sign byte", around(sequence(fields + std::string("\x02\x04\x00\x01\x00\x01", 6)))},
        {"a negative e", around(sequence(fields + std::string("\x02\x03\x81\x00\x01", 5)))},
        {"e of zero", around(sequence(fields + std::string("\x02\x01\x00", 3)))},
        {"no e", around(sequence(fields))},
        {"a third number", around(sequence(fields + key.substr(key.size() - 5) + std::string("\x02\x01\x01", 3)))},
        {"a length in more bytes than it needs", std::string("\x30\x83\x00", 3) + info.substr(2)},
        {"a length in the long form that the short one holds", long_e},
    };
    for (const auto& [what, der] : kOthers)
        EXPECT_EQ(usual(der, kSubjectPublicKeyInfo), std::nullopt) << what;
    // The decoders read such a length, and the key is the same: a host key written so is not one that has changed.
    EXPECT_EQ(public_der(pem("PUBLIC KEY", long_e)), info);
}

TEST_F(KeyText, EveryEncryptedFormOpensWithItsPassPhraseAndNoOther) {
    const std::string expected = pkcs8();
    for (const char* script : {
             "openssl rsa -in $KEY -traditional -aes128 -passout file:phrase",
             "openssl rsa -in $KEY -traditional -des3 -passout file:phrase | sed 's/$/\\r/'",
             "ssh -N 'open sesame'",
             "ssh -N 'open sesame' -Z aes128-cbc",
             "ssh -N 'open sesame' -Z aes192-ctr",
             "ssh -N 'open sesame' -Z aes256-gcm@openssh.com",
             "ssh -N 'open sesame' -Z 3des-cbc",
             "putty --new-passphrase phrase --ppk-param version=2",
             "putty --new-passphrase phrase --ppk-param version=3,passes=2,memory=64",
             "putty --new-passphrase phrase --ppk-param version=3,passes=2,memory=64,kdf=argon2i,parallelism=2",
             "putty --new-passphrase phrase --ppk-param version=3,passes=2,memory=64,kdf=argon2d",
         }) {
        SCOPED_TRACE(script);
        const std::string text = made_by(script);
        EXPECT_EQ(private_der(text, "open sesame"), expected);
        EXPECT_THAT(thrown_by<ZeltIllegalArgumentException>([&] { private_der(text, "open barley"); }).get_message(),
                    HasSubstr("pass phrase is wrong"));
        EXPECT_THAT(thrown_by<_pki::ZeltPassPhraseRequiredException>([&] { private_der(text); }).get_message(),
                    HasSubstr("no pass phrase"));
    }
}

TEST_F(KeyText, EveryPublicFormGivesTheSameKey) {
    const std::string expected = subject_public_key_info();
    for (const char* script : {
             "openssl pkey -in $KEY -pubout",
             "openssl rsa -in $KEY -RSAPublicKey_out",
             "ssh-keygen -y -f $KEY",
             "puttygen pkcs1 -C 'alice at home' -O public-openssh | tr ' ' '\\t'",
             "ssh-keygen -e -f $KEY",
             "puttygen pkcs1 -O public | sed '1a Subject: one that \\\\\\ngoes on'",
         })
        EXPECT_EQ(public_der(made_by(script)), expected) << script;
}

TEST_F(KeyText, DamageNeverYieldsAnotherKey) {
    const std::string expected = pkcs8();
    for (const char* script : kClearPrivateKeys) {
        SCOPED_TRACE(script);
        const std::string text = made_by(script);
        for (std::size_t at = 0; at < text.size(); at += 13) {
            std::string changed = text;
            changed[at] = changed[at] == 'A' ? 'B' : 'A';
            for (const std::string& damaged : {changed, text.substr(0, at), std::string(text).erase(at, 4)}) {
                try {
                    // A comment or padding may change without harm.
                    EXPECT_EQ(private_der(damaged), expected) << "at " << at;
                } catch (const ZeltIllegalArgumentException&) {
                }
            }
        }
    }
}

TEST_F(KeyText, RefusesOtherAlgorithmsAndOtherKinds) {
    for (const char* script : {
             "openssl genpkey -algorithm ed25519",
             "ssh-keygen -q -t ed25519 -N '' -f other && cat other",
             "puttygen -t ed25519 --new-passphrase /dev/null -o ppk && cat ppk",
             "openssl pkcs8 -topk8 -in $KEY -passout file:phrase",
         })
        EXPECT_THROW(private_der(made_by(script), "open sesame"), ZeltIllegalArgumentException) << script;
    // The kind shows before the pass phrase is needed, so that nobody is asked for one in vain.
    for (const char* script : {
             "ssh-keygen -q -t ecdsa -N phrase -f ecdsa && cat ecdsa",
             "puttygen -t ed25519 --new-passphrase phrase -o ppk && cat ppk",
         })
        EXPECT_EQ(thrown_by<ZeltIllegalArgumentException>([&] { private_der(made_by(script)); }).get_message(),
                  "The key is not an RSA key, and only RSA keys are used.")
            << script;
    EXPECT_THROW(public_der("ssh-rsa AAAAB3NzaC1yc2H/////"), ZeltIllegalArgumentException);
    EXPECT_THROW(public_der("ssh-rsa"), ZeltIllegalArgumentException);

    const std::string text = made_by("cat $KEY");
    EXPECT_EQ(thrown_by<_rt::ZeltStdException>([&] { public_der(text); }).get_message(),
              "Unknown type of encoded data.");
    EXPECT_THROW(Credential::from_text(text, first_line_of(ZeltTextKind::kPublicKey)), ZeltIllegalArgumentException);
}

TEST_F(KeyText, WritesWhatOpenSslWrites) {
    const std::string secret = pkcs8();
    const std::string open = subject_public_key_info();
    const auto written = [](ZeltTextKind kind, const std::string& der, ZeltTextLayout layout) {
        return std::string(ZeltPKIUtility::encoded_to_text(kind, layout, bytes_of(der)).view());
    };
    using enum ZeltTextKind;
    using enum ZeltTextLayout;
    EXPECT_EQ(written(kPrivateKey, secret, kWholePem), made_by("cat $KEY"));
    EXPECT_EQ(written(kRsaPrivateKey, secret, kWholePem), made_by("cat pkcs1"));
    EXPECT_EQ(written(kPublicKey, open, kBase64Lines), made_by("openssl pkey -in $KEY -pubout | grep -v -e ---"));
    EXPECT_EQ(written(kRsaPublicKey, open, kBase64OneLine),
              made_by("openssl rsa -in $KEY -RSAPublicKey_out -outform DER | base64 -w0"));

    std::string buffer(360, 'x');
    const auto into_buffer = [&] {
        return ZeltPKIUtility::encoded_to_text(kRsaPublicKey, kBase64OneLine, bytes_of(open), buffer);
    };
    buffer.resize(thrown_by<_rt::ZeltInsufficientBufferException>(into_buffer).get_required_size(), 'x');
    EXPECT_EQ(into_buffer(), 360U);
    EXPECT_EQ(buffer, written(kRsaPublicKey, open, kBase64OneLine) + '\0');
}

}  // namespace
}  // namespace zelt::security

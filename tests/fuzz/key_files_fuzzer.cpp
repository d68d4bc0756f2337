// A file of keys, certificates and revocation lists. Mutations seldom survive Base64, so the first byte can have the
// rest taken as the binary content of one PEM block.

#include <algorithm>

#include <argon2.h>

#include "auth/stores/key_file.h"
#include "auth/stores/x509_file.h"
#include "pki/keyfile/primitives.h"
#include "runtime/core/std/base64.h"
#include "tests/fuzz/harness.h"
#include "tests/support/pki.h"

// A key file says how long its key derivation is to take, and that may be days. These two stand in for the real ones.

int argon2_hash(std::uint32_t, std::uint32_t, std::uint32_t, const void*, std::size_t, const void*, std::size_t,
                void* hash, std::size_t size, char*, std::size_t, argon2_type, std::uint32_t) {
    // Fills all of the output whatever the pass phrase, salt or cost, since the caller goes on to
    // use every byte of it as a key.
    std::fill_n(static_cast<char*>(hash), size, 0);
    return ARGON2_OK;
}

zelt::SecretBytes zelt::security::_pki::bcrypt_pbkdf(ByteView, ByteView, std::uint32_t, std::size_t size) {
    // The length asked for is the one argument that counts here: the caller cuts its keys out of
    // the result and needs all of it.
    return SecretBytes(size);
}

namespace fuzz {
namespace {

using _kiv::security::KivsKeyFile;
using _kiv::security::KivsX509File;

// Serves both sides: make_seeds writes it to the file that the seed commands read their phrase
// from, and count_keys opens the keys with it.
constexpr char kPassPhrase[] = "open sesame";

// One way to take the input. Its position in kForms is the mode byte that selects it.
struct Form {
    const char* label;  ///< Of the PEM block that the input fills. Null: it is the file.
    const char* seed;   ///< The command that writes one.
};

// There are 13 rows, and a row put in the middle shifts the meaning of every input saved before.
// The two seeds that are encrypted by way of a replaced key derivation carry key.pub as well: the
// tool's key is not the one derived here, so the public key is what makes take accept them.
constexpr Form kForms[] = {
    {nullptr, "cat key.pub key.ssh2 ca.crt ca.crl"},
    {nullptr, "openssl rsa -in key -traditional -aes128 -passout file:phrase"},
    {nullptr, "puttygen pkcs1 -o ppk --ppk-param version=2 --new-passphrase phrase && cat ppk"},
    {nullptr, "puttygen pkcs1 -o ppk --ppk-param version=3 && cat ppk"},
    {nullptr, "puttygen pkcs1 -o ppk --ppk-param version=3,passes=1 --new-passphrase phrase && cat ppk key.pub"},
    {nullptr, "cp key ssh && ssh-keygen -qp -a 1 -N phrase -f ssh > /dev/null && cat ssh key.pub"},
    {"OPENSSH PRIVATE KEY", "cp key ssh && ssh-keygen -qp -N '' -f ssh > /dev/null && grep -v '^-' ssh | base64 -d"},
    {"PRIVATE KEY", "openssl pkcs8 -topk8 -nocrypt -in key -outform DER"},
    {"RSA PRIVATE KEY", "openssl rsa -in key -traditional -outform DER"},
    {"PUBLIC KEY", "openssl rsa -in key -pubout -outform DER"},
    {"RSA PUBLIC KEY", "openssl rsa -in key -RSAPublicKey_out -outform DER"},
    {"CERTIFICATE", "openssl x509 -in srv.crt -outform DER"},
    {"X509 CRL", "openssl crl -in ca.crl -outform DER"},
};

std::string pem_block(const std::string& label, ByteView content) {
    // A multiple of three, so that no line but the last can end in padding: 48 bytes make 64
    // characters. Content of 100 bytes gives two such lines and one of 8 characters; empty content
    // gives none.
    constexpr std::size_t kBytesPerLine = 48;
    std::string text = "-----BEGIN " + label + "-----\n";
    for (std::size_t at = 0; at < content.size(); at += kBytesPerLine)
        text += base64_encode(content.subspan(at, std::min(kBytesPerLine, content.size() - at))) + "\n";
    return text + "-----END " + label + "-----\n";
}

int count_keys(const std::string& path) {
    int count = 0;
    // Opening the file and fetching a block are outside the try, so a refusal there ends the whole
    // take, while a refused key costs only its own block.
    for (KivsKeyFile file(path, zelt::SecretText(kPassPhrase)); file.fetch_next_pem();) {
        try {
            count += file.create_next_key() != nullptr;
        } catch (const zelt::_rt::ZeltException&) {
            // The block of a refused key is dropped here, so that the loop can go on to the keys
            // after it.
            file.take_next_pem();
        }
    }
    return count;
}

int count_certificates_and_lists(const std::string& path) {
    int count = 0;
    for (KivsX509File file(path); file.has_next();) {
        if (const auto certificate = file.next_certificate()) {
            ++count;
            // The results are dropped. The calls make the certificate's names, constraints and
            // dates be worked through, and an exception from one of them ends the take.
            certificate->get_subject_x500_principal().get_common_name();
            certificate->get_issuer_x500_principal().to_text();
            certificate->get_basic_constraints();
            certificate->check_validity();
        } else if (const auto list = file.next_crl()) {
            ++count;
            list->get_issuer_x500_principal().to_text();
            list->is_current();
        } else {
            // Neither a certificate nor a list came of this item, so it is stepped over; otherwise
            // the loop might never end.
            file.skip();
        }
    }
    return count;
}

}  // namespace

bool take(ByteView input) {
    // Any byte selects a form: 11 and 24 both give CERTIFICATE, as 24 % 13 is 11. The caller sees
    // to it that there is a first byte.
    const char* const label = kForms[input.front() % std::size(kForms)].label;
    const ByteView rest = input.subspan(1);
    const std::string path = folder().write("input", label ? pem_block(label, rest) : std::string(text_of(rest)));
    // Has a statement of its own because the operands of + are evaluated in no fixed order, and a
    // replayed input should take the same path.
    const int keys = count_keys(path);
    return keys + count_certificates_and_lists(path) > 0;
}

std::vector<Bytes> make_seeds() {
    test::Pki pki;
    const std::string directory = pki.folder().path();
    pki.folder().write("phrase", kPassPhrase);
    // The umask matters: ssh-keygen refuses a private key that others may read. All files made
    // here must exist before the seed commands run, as those name them.
    test::shell(R"(umask 077 && openssl genrsa -out key 1024 && openssl rsa -in key -traditional -out pkcs1 &&
                   ssh-keygen -yf key > key.pub && ssh-keygen -ef key > key.ssh2)",
                directory);
    pki.make_ca("ca");
    pki.make_certificate("srv", {.issuer = "ca", .key = directory + "/key"});
    // Comes before the list is made, so that ca.crl has an entry to parse.
    pki.revoke("srv");
    pki.join("ca.crl", {pki.make_crl("ca")});

    std::vector<Bytes> seeds;
    // The index goes in as the mode byte, which leads take back to the row whose command wrote the
    // seed.
    for (unsigned form = 0; form < std::size(kForms); ++form)
        seeds.push_back(with_mode(form, bytes_of(test::shell(kForms[form].seed, directory))));
    return seeds;
}

}  // namespace fuzz

/*
 * Builds a throwaway certificate hierarchy with the openssl command line and runs an OCSP
 * responder on it. Issuing, revoking and making revocation lists all go through `run_ca`, which
 * works on the index of the issuing CA. `issue` records the key and issuer of each name for later
 * calls, so a CA must be made before anything it issues, and a certificate before it is revoked.
 */
#include "tests/support/pki.h"

#include <sys/stat.h>
#include <utime.h>

#include <stdexcept>

namespace test {

namespace {

// The program's name goes in front, which makes `arguments[1]` the subcommand that the error
// message names. The result is standard output, which is how a generated key or request reaches
// the caller.
std::string openssl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "openssl");
    const Outcome outcome = run(arguments);
    if (outcome.status != 0)
        throw std::runtime_error("openssl " + arguments[1] + " failed: " + outcome.err);
    return outcome.out;
}

struct Period {
    const char* start;
    const char* end;
};

Period period_of(Validity validity) {
    if (validity == Validity::kExpired)
        return {"20000101000000Z", "20010101000000Z"};
    // The two remaining cases share their end and differ in their start: a validity that is
    // neither expired nor current gets a period that has not begun.
    return {validity == Validity::kCurrent ? "20000101000000Z" : "21000101000000Z", "21010101000000Z"};
}

}  // namespace

std::string Pki::rsa_key(const std::string& name) const {
    // Generating RSA keys is slow, so the text of each is kept for the whole process, and every
    // `Pki` gets the same key for the same name. `text` refers into the map, so assigning to it
    // fills the cache.
    static std::map<std::string, std::string> made;
    std::string& text = made[name];
    if (text.empty())
        text = openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});

    const std::string file = name + ".rsa";
    // The key's text is shared, but each `Pki` has its own folder and needs its own file, written
    // on first use.
    if (!folder_.has(file))
        chmod(folder_.write(file, text).c_str(), 0600);
    return folder_ / file;
}

// The defaults for a CA go in front of the caller's extensions, so a test can override them, for
// instance to make a CA that may not sign.
std::string Pki::make_ca(const std::string& name, CertificateOptions options) {
    if (options.key.empty())
        options.key = folder_.write(name + ".ec",
                                    openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}));
    // Of two lines for one extension the later holds.
    options.extensions.insert(0, "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign, cRLSign\n");
    return issue(name, options);
}

std::string Pki::make_certificate(const std::string& name, CertificateOptions options) {
    if (options.key.empty())
        options.key = rsa_key();
    return issue(name, options);
}

std::string Pki::issue(const std::string& name, const CertificateOptions& options) {
    const std::string& issuer = options.issuer.empty() ? name : options.issuer;
    // This must come before `run_ca`, which needs the issuer's key: for a self-signed certificate,
    // that is this very entry.
    holders_[name] = {.key = options.key, .issuer = issuer};
    // `openssl ca` wants its database to exist, so each name starts with an empty one. Issuing a
    // name again empties its index.
    folder_.write(name + ".index");

    const std::string subject = options.subject.empty() ? "/CN=" + name : options.subject;
    const std::string request =
        folder_.write("request", openssl({"req", "-new", "-utf8", "-key", options.key, "-subj", subject}));

    const Period period = period_of(options.validity);
    std::vector<std::string> arguments = {"-in",        request,    "-out",     certificate(name), "-startdate",
                                          period.start, "-enddate", period.end, "-notext",         "-preserveDN"};
    // The path that `run_ca` gives as `-cert` does not exist yet in this case. With `-selfsign`,
    // openssl signs with the key of the request and does not need that file.
    if (options.issuer.empty())
        arguments.emplace_back("-selfsign");

    std::string extensions = "subjectKeyIdentifier = hash\n" + options.extensions + "\n";
    if (!options.ocsp_url.empty())
        extensions += "authorityInfoAccess = OCSP;URI:" + options.ocsp_url + "\n";
    run_ca(issuer, arguments, extensions);
    return certificate(name);
}

void Pki::revoke(const std::string& name) {
    // A revocation is entered in the issuer's index, not in the certificate's own. A name that was
    // never issued makes `at` throw.
    run_ca(holders_.at(name).issuer, {"-revoke", certificate(name)});
}

std::string Pki::make_crl(const std::string& ca, Validity validity) {
    const Period period = period_of(validity);
    // `run_ca` raises the counter, so each list gets a path of its own: `root.7.crl` is followed
    // by `root.8.crl`, and the older one stays for comparison.
    std::string path = folder_ / (ca + "." + std::to_string(generation_) + ".crl");
    run_ca(ca, {"-gencrl", "-crl_lastupdate", period.start, "-crl_nextupdate", period.end, "-out", path});
    return path;
}

std::string Pki::join(const std::string& name, std::initializer_list<std::string> paths) const {
    std::string text;
    for (const std::string& path : paths)
        text += read_file(path);
    return folder_.write(name, text);
}

void Pki::run_ca(const std::string& ca, const std::vector<std::string>& arguments, const std::string& extensions) {
    // The text must end with the `[extensions]` header, because the caller's extension lines are
    // appended right behind it. Random serials spare a serial file, and `unique_subject = no` lets
    // one subject be issued repeatedly.
    const std::string settings = "[ca]\ndefault_ca = own\n[own]\ndatabase = " + index_of(ca) +
                                 "\nnew_certs_dir = " + folder_.make_dir("issued") + R"(
rand_serial = yes
unique_subject = no
default_md = sha256
policy = anything
x509_extensions = extensions
[anything]
commonName = optional
[extensions]
)";
    std::vector<std::string> command = {
        "ca",    "-batch",        "-config",  folder_.write("ca.cnf", settings + extensions),
        "-cert", certificate(ca), "-keyfile", key_of(ca)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    openssl(command);

    // A responder reads the index again when its time has changed, and looks at whole seconds only.
    ++generation_;
    // The counter itself serves as the time, so each run moves it by a whole second, even when
    // several runs fall within one real second.
    const utimbuf times{.actime = generation_, .modtime = generation_};
    utime(index_of(ca).c_str(), &times);
}

// Without a `signer` the CA signs the responses itself. Port 0 lets the system pick a free port,
// which is then read from the announcement.
OcspResponder::OcspResponder(const Pki& pki, const std::string& ca, const std::string& signer)
    : ca_certificate_(pki.certificate(ca)),
      process_({"openssl", "ocsp", "-port", "0", "-ignore_err", "-index", pki.index_of(ca), "-CA", pki.certificate(ca),
                "-rsigner", pki.certificate(signer.empty() ? ca : signer), "-rkey",
                pki.key_of(signer.empty() ? ca : signer)}) {
    // It announces itself with "ACCEPT [::]:PORT PID=...".
    if (!process_.await_output(" PID="))
        throw std::runtime_error("openssl ocsp failed: " + process_.err());
    // The address has colons too, so the search goes backwards from " PID=". In "ACCEPT [::]:4711
    // PID=9" it finds the colon before 4711, and `stoi` stops at the space.
    const std::string line = process_.out();
    url_ = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(line.rfind(':', line.find(" PID=")) + 1)));
}

// Sends a request whose answer is ignored, just to make the responder look at its index. Call it
// after a revocation, so that the next real request sees the change.
void OcspResponder::refresh() const {
    // It looks at its index after each request, not before.
    run({"openssl", "ocsp", "-url", url_, "-no_proxy", "127.0.0.1", "-issuer", ca_certificate_, "-serial", "1"});
}

}  // namespace test

/*
 * Turns the command line into checked settings, or throws a complaint that `main` prints with the
 * usage. Each word first goes through the option table into `Arguments`, which stores most values
 * as they stand. Only when all words are in are the values that depend on each other worked out:
 * the root, the TLS files, the logins and the ciphers. Options can therefore come in any order,
 * and mistakes surface at the start rather than when a client connects.
 */
#include "tools/serve/settings.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>

#include "auth/tokens/token_io.h"
#include "cli/options.h"
#include "operation/driver/algorithm_names.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/users.h"
#include "runtime/core/strings.h"

namespace _kiv::serve {
namespace {

namespace prop = _cli::_common::prop;
using auth::token::TokenType;
using Text = std::string_view;

/// The settings, and what the command line says before it is worked out.
struct Arguments : Settings {
    static constexpr char kSource[] = "kiv-serve";

    // This and the next two hold raw option text. After the last word they are worked out into
    // `password_digest`, `token_kinds` and `ciphers`.
    std::string password_file;
    std::string kind_names;
    // Used unless `--ciphers` replaces the whole list; both go through `cipher_named`. The help
    // text repeats these names, so change them together.
    std::string cipher_names = "AES256/GCM,AES256/CTR/VMAC,AES256/CBC,AES128/CBC";
};

// Every complaint in this code ends up as a `ZeltIllegalArgumentException`, which `main` answers
// with the usage and exit code 2. The complaint is built even when the condition holds, so its
// parts must be valid in both cases.
void require(bool condition, const std::string& complaint) {
    if (!condition)
        throw zelt::_rt::ZeltIllegalArgumentException(Arguments::kSource, complaint);
}

/// All of `text`, in decimal: a port or a time-out that was mistyped must not quietly become 0, which means "any".
template <class Number>
void take_whole_number(Number& number, Text option, Text text) {
    // The parser stops at the first character that it cannot use and still reports success: "87x"
    // gives 87 with `end` at the "x". Hence the check of `end` as well as of `error`, which
    // catches text without a number and numbers too large for the type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    require(error == std::errc() && end == text.data() + text.size(),
            std::string(option) + " needs a whole number from 0 to " +
                std::to_string(std::numeric_limits<Number>::max()) + ", not " + std::string(text));
}

void take_root(Arguments& arguments, Text root) {
    // An empty root means that none was given yet, since `apply` lets no empty value through.
    // Other options that are repeated simply keep their last value.
    require(arguments.root.empty(), "--root is given twice, but kiv-serve serves one directory");
    arguments.root = root;
}

// Looks `name` up in one of the tables below, by exact match, so "TCP" is not "tcp". The option's
// name serves only the complaint.
template <class Value, std::size_t Count>
Value named(const std::pair<Text, Value> (&table)[Count], Text option, Text name) {
    const auto* found = std::ranges::find(table, name, &std::pair<Text, Value>::first);
    require(found != std::end(table), "unknown " + std::string(option) + " " + std::string(name));
    return found->second;
}

constexpr std::pair<Text, Transport> kTransports[] = {
    {"tcp", Transport::kTcp}, {"xarn", Transport::kXarn}, {"ws", Transport::kWs}, {"wss", Transport::kWss}};
// The names that `--auth` takes. `work_out_login` needs keys or a CA for "rsa" and a password for
// all the others, so a new kind that is checked in another way needs a change there too.
constexpr std::pair<Text, TokenType> kTokenKinds[] = {{"plain", TokenType::kPlain},
                                                      {"hashed", TokenType::kHashed},
                                                      {"encrypted", TokenType::kEncrypted},
                                                      {"rsa", TokenType::kRsa},
                                                      {"digest", TokenType::kChallengeResponse}};

using enum prop::OptionSyntax::Kind;
// clang-format off
constexpr prop::Option<Arguments> kOptions[] = {
    {{"--root", kValue},            take_root},
    {{"--host-key", kValue},        [](Arguments& a, Text v) { a.host_key = v; }},
    {{"--certificate", kValue},     [](Arguments& a, Text v) { a.certificate = v; }},
    {{"--user", kValue},            [](Arguments& a, Text v) { a.user = v; }},
    {{"--password-file", kValue},   [](Arguments& a, Text v) { a.password_file = v; }},
    {{"--authorized-keys", kValue}, [](Arguments& a, Text v) { a.authorized_keys = std::filesystem::absolute(v); }},
    {{"--user-ca", kValue},         [](Arguments& a, Text v) { a.user_ca = v; }},
    {{"--auth", kValue},            [](Arguments& a, Text v) { a.kind_names = v; }},
    {{"--as", kValue},              [](Arguments& a, Text v) { a.account = v; }},
    {{"--ciphers", kValue},         [](Arguments& a, Text v) { a.cipher_names = v; }},
    {{"--transport", kValue},       [](Arguments& a, Text v) { a.transport = named(kTransports, "--transport", v); }},
    {{"--tls-certificate", kValue}, [](Arguments& a, Text v) { a.web_socket.certificate_file = v; }},
    {{"--tls-key", kValue},         [](Arguments& a, Text v) { a.web_socket.key_file = v; }},
    {{"--listen", kValue},          [](Arguments& a, Text v) { a.address = v; }},
    {{"--port", kValue},            [](Arguments& a, Text v) { take_whole_number(a.port, "--port", v); }},
    {{"--timeout", kValue},         [](Arguments& a, Text v) { take_whole_number(a.timeout_seconds, "--timeout", v); }},
    {{"--verbose", kSwitch},        [](Arguments& a, Text) { a.verbose = true; }},
    {{"--help", kSwitch},           [](Arguments& a, Text) { a.wants_help = true; }},
};
// clang-format on

void apply(Text word, Arguments& arguments) {
    // Only the first equals sign splits the word: `--root=/a=b` gives the name `--root` and the
    // value `/a=b`. Without one, the whole word is the name, and a value in a word of its own, as
    // in `--root /a`, is refused.
    const std::size_t equals = word.find('=');
    const std::string name(word.substr(0, equals));
    const auto* option = std::ranges::find_if(kOptions, [&](const auto& each) { return each.syntax.is_named(name); });
    require(option != std::end(kOptions), "unknown option " + name);
    if (option->syntax.kind == kSwitch) {
        // Refuses `--verbose=0`, which would otherwise switch on what it seems to switch off.
        require(equals == Text::npos, name + " takes no value");
        return option->apply(arguments, {});
    }
    // An empty value would quietly mean that the option was not given, and `--as=` that root removes the files.
    require(equals != Text::npos && equals + 1 < word.size(), name + " needs a value");
    option->apply(arguments, word.substr(equals + 1));
}

// Reads the password just long enough to hash it, so that the settings carry only its SHA-256
// digest.
zelt::SecretBytes digest_of_first_line(const std::string& path) {
    std::string password;
    // Declared after `password`, so it runs while the string still exists, whether the function
    // returns or throws.
    const zelt::ScopeExit wipe([&] { zelt::_rt::zelt_string_wipe(password); });
    std::ifstream file(path);
    std::getline(file, password);
    zelt::_rt::zelt_chomp(password);
    // A file that cannot be read also leaves the string empty and ends here;
    // `check_files_can_be_read` runs earlier to give the better reason.
    require(!password.empty(), "no password on the first line of " + path);
    return auth::token::secret_sha256({zelt::bytes_of(password)});
}

// Decides which logins are offered and makes sure that each has something to be checked against.
// It needs the whole command line, because the default depends on which of the password, key and
// CA options were given.
void work_out_login(Arguments& arguments) {
    const bool has_password = !arguments.password_file.empty();
    const bool has_keys = !arguments.authorized_keys.empty() || !arguments.user_ca.empty();
    require(has_password || has_keys, "nobody could log in: give --password-file, --authorized-keys or --user-ca");
    if (has_password)
        arguments.password_digest = digest_of_first_line(arguments.password_file);

    // With both keys and a password this gives "rsa,encrypted", with a password alone "encrypted".
    // With keys alone it gives "rsa,", and the loop below counts on `split_words` to yield no
    // empty name after the comma, since `named` would refuse it.
    if (arguments.kind_names.empty())
        arguments.kind_names = std::string(has_keys ? "rsa," : "") + (has_password ? "encrypted" : "");
    for (const std::string& name : prop::split_words(arguments.kind_names, ",")) {
        const TokenType kind = named(kTokenKinds, "--auth", name);
        // With only `--password-file`, `--auth=rsa,digest` fails at "rsa"; with only `--user-ca`,
        // it passes "rsa" and fails at "digest".
        require(kind == TokenType::kRsa ? has_keys : has_password, "nothing to check --auth=" + name + " against");
        // The kinds keep the order in which they were named.
        arguments.token_kinds.push_back(kind);
    }
    if (!arguments.account.empty()) {
        // Looked up once at the start, so that a mistyped account stops the server instead of
        // failing each client's remove.
        const auto ids = zelt_get_uid_gid_by_name(arguments.account);
        require(ids.has_value(), "no account " + arguments.account);
        arguments.account_ids = *ids;
    }
}

// Both files must be given with wss and neither without it. The condition holds when exactly one
// of "the file is empty" and "the transport is wss" is true: tcp with a key file makes both false
// and is refused, as is wss without one, where both are true.
void check_tls_files(const Settings& settings) {
    for (const std::string& file : {settings.web_socket.certificate_file, settings.web_socket.key_file})
        require(file.empty() != (settings.transport == Transport::kWss),
                "--transport=wss, --tls-certificate and --tls-key go together");
}

/// Most of these are read only when a client comes, far too late to tell whoever started the server.
void check_files_can_be_read(const Arguments& arguments) {
    for (const std::string& path :
         {arguments.host_key, arguments.certificate, arguments.password_file, arguments.authorized_keys,
          arguments.user_ca, arguments.web_socket.certificate_file, arguments.web_socket.key_file}) {
        // An option that was not given has nothing to check; whether it may be missing is decided
        // elsewhere.
        if (path.empty())
            continue;
        // Really opening the file also tests the permissions, which a look at whether it exists
        // would not.
        const zelt::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        std::error_code ignored;
        // A directory opens for reading without an error, so it needs its own test. `errno` counts
        // only after a failed open and is read before another call can change it.
        const int error = file.get() < 0 ? errno : std::filesystem::is_directory(path, ignored) ? EISDIR : 0;
        require(error == 0, "cannot read " + path + ": " + zelt::_rt::zelt_strerror_text(error));
    }
}

std::uint8_t cipher_named(const std::string& name) {
    const auto known = driver::crypt_method_names();
    // The name is put in capitals before the search, so "aes256/gcm" works, unlike the names for
    // `--auth` and `--transport`, which must match exactly. The complaint shows it as it was
    // typed.
    const auto found = std::ranges::find(known, zelt::_rt::to_upper(name), &driver::NamedCode::name);
    require(found != known.end(), "unknown cipher " + name);
    return static_cast<std::uint8_t>(found->code);
}

}  // namespace

// The order of the steps matters: words first, then help, then what is required, then the checks
// that touch the file system.
Settings Settings::from_command_line(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i)
        apply(argv[i], arguments);
    // Help needs no other option, so it returns before anything is required. The words have all
    // been applied by then, so an unknown option beside `--help` is still refused.
    if (arguments.wants_help)
        return arguments;
    require(!arguments.root.empty() && !arguments.host_key.empty() && !arguments.user.empty(),
            "--root, --host-key and --user are required");

    std::error_code error;
    // The canonical path is absolute and free of symbolic links, so the sessions that use it do
    // not depend on the directory the server was started in. It fails for a path that does not
    // exist.
    const std::filesystem::path root = std::filesystem::canonical(arguments.root, error);
    // The complaint quotes the path as typed, which is why the canonical one is stored only
    // afterwards.
    require(!error && std::filesystem::is_directory(root, error), "no directory " + arguments.root);
    arguments.root = root;

    check_tls_files(arguments);
    // Comes before `work_out_login`, so that an unreadable password file is reported with the
    // system's reason and not as one without a password.
    check_files_can_be_read(arguments);
    work_out_login(arguments);
    // The order of the list is kept, and `session_properties` adds the ciphers in that order.
    for (const std::string& name : prop::split_words(arguments.cipher_names, ","))
        arguments.ciphers.push_back(cipher_named(name));
    // A client that never ends its WebSocket handshake is held no longer than one that never speaks after it.
    if (arguments.timeout_seconds != 0)
        arguments.web_socket.handshake_timeout = std::min<std::chrono::milliseconds>(
            arguments.web_socket.handshake_timeout, std::chrono::seconds(arguments.timeout_seconds));
    // Only the `Settings` part is returned; the raw texts that `Arguments` adds are dropped with
    // it.
    return arguments;
}

// Printed on standard error after a refusal. It ends in a line break because `main` adds none.
// Nothing ties this text to `kOptions`: a new option has to be added to the table, here and in
// `help`.
const char* Settings::usage() noexcept {
    return "Usage: kiv-serve --root=DIR --host-key=FILE --user=NAME [--password-file=FILE] [--authorized-keys=FILE]\n"
           "                 [--user-ca=FILE] [--auth=plain,hashed,encrypted,rsa,digest] [--ciphers=NAME,...]\n"
           "                 [--certificate=FILE] [--transport=tcp|xarn|ws|wss] [--listen=ADDRESS] [--port=N]\n"
           "                 [--tls-certificate=FILE --tls-key=FILE]\n"
           "                 [--as=ACCOUNT] [--timeout=SECONDS] [--verbose] [--help]\n";
}

// The long text for `--help`, which goes to standard output. It states defaults that are set
// elsewhere, such as the cipher list in `Arguments` and the choice of logins in `work_out_login`,
// and has to follow when they change.
const char* Settings::help() noexcept {
    return "Usage: kiv-serve --root=DIR --host-key=FILE --user=NAME [OPTION]...\n"
           "Serves removes of what DIR holds to one user, a process for each client, until SIGTERM or SIGINT. Once it\n"
           "listens it prints \"listening on ADDRESS:PORT\" on standard output; it logs to standard error.\n"
           "\n"
           "  --root=DIR              the directory to serve; nothing outside it is removed\n"
           "  --host-key=FILE         the host's RSA private key, unencrypted, with its public half in FILE.pub\n"
           "                          unless there is a certificate\n"
           "  --certificate=FILE      the host's certificate for that key, for clients that check certificates;\n"
           "                          no FILE.pub may lie beside the key then, since it would be shown instead\n"
           "  --user=NAME             the one user who may log in\n"
           "  --password-file=FILE    the user's password, on the first line\n"
           "  --authorized-keys=FILE  the user's public keys\n"
           "  --user-ca=FILE          a CA certificate: a key with a certificate that it signed for NAME logs in\n"
           "  --auth=KIND,...         the logins offered: plain, hashed, encrypted and digest take the password, rsa\n"
           "                          a key; by default rsa with keys or a CA, and encrypted with a password\n"
           "  --ciphers=NAME,...      those accepted, by default AES256/GCM,AES256/CTR/VMAC,AES256/CBC,AES128/CBC\n"
           "  --transport=KIND        tcp (the default), xarn (UDP), ws (WebSocket) or wss (WebSocket over TLS)\n"
           "  --tls-certificate=FILE  with wss only: the TLS certificate, in PEM\n"
           "  --tls-key=FILE          with wss only: its private key, in PEM\n"
           "  --listen=ADDRESS        a numeric IPv4 or IPv6 address to listen on; 127.0.0.1 by default\n"
           "  --port=N                the TCP or, with xarn, UDP port; by default one that the system picks\n"
           "  --as=ACCOUNT            remove files as this account, which needs a server run as root\n"
           "  --timeout=SECONDS       how long a client may keep silent; 180 by default\n"
           "  --verbose               log at the debug level\n"
           "  --help                  print this and exit\n";
}

}  // namespace _kiv::serve

/*
 * Keeps a text file of host keys, one entry to a line: host name, key type and base64 key,
 * separated by spaces. Loading only opens the file; entries are then read and parsed one at a
 * time, and a malformed line raises an exception when it is reached. Saving reads the old file to
 * its end, leaves out the lines of the host being saved, appends its new entry and renames a
 * finished temporary file over the old one.
 */
#include "auth/known_hosts/known_hosts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "auth/stores/utility.h"
#include "crypto/key/key_factory.h"
#include "crypto/key/rsa_decoding.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/base64.h"
#include "runtime/core/std/files.h"
#include "runtime/core/strings.h"
#include "runtime/io/file.h"

namespace _kiv::security {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltStdException;
using zelt::io::ZeltIOException;

constexpr char kEntrySource[] = "_kiv::security::KivsKnownHost";
constexpr char kSource[] = "_kiv::security::KivsKnownHostsFile";
constexpr char kKeyType[] = "kiv-rsa";
// The umask narrows this at creation. It matters only for a first file, since a later one takes
// over the mode of the file that it replaces.
constexpr mode_t kFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;

/// Empty at the end of the line.
std::string_view take_field(std::string_view& rest) {
    std::string_view field;
    // Spaces in a row produce empty fields, which the loop skips: "a", three spaces and "b" give
    // "a" and then "b".
    while (field.empty() && zelt::_rt::zelt_strsep_any(rest, " ", field)) {
    }
    return field;
}

std::string_view require_field(std::string_view& rest, const char* complaint) {
    const std::string_view field = take_field(rest);
    if (field.empty())
        throw ZeltIOException(kEntrySource, complaint);
    return field;
}

[[noreturn]] void throw_io_error(zelt::_rt::Origin origin, const char* message) {
    // Captures errno before anything else, because building the exceptions could change it.
    // Callers must therefore come here straight from the call that failed.
    const ErrorCode error;
    throw ZeltIOException(origin, message, ZeltStdException(origin, error));
}

void ensure_directory_of(const std::string& path) {
    constexpr char kFailed[] = "Ensuring the directory for known_hosts was failed.";
    const auto directory = zelt::io::ZeltFile(path).get_parent_file();
    try {
        // A bare file name has no parent directory, so there is nothing to create.
        if (!directory || directory->get_path().empty() || directory->mkdirs())
            return;
    } catch (const zelt::_rt::ZeltException& failure) {
        throw ZeltIOException(kSource, kFailed, failure);
    }
    throw ZeltIOException(kSource, kFailed);
}

// Keeps the other lines as they were read, in their order, and drops every entry of this host,
// duplicates included. Only a missing file counts as empty: a malformed line or a read error
// passes through, so that saving stops before the old file is touched.
std::string lines_of_other_hosts(const std::string& path, const KivsKnownHost& host) {
    std::string lines;
    try {
        for (auto file = KivsKnownHostsFile::load(path); const auto entry = file.next();)
            if (!entry->names_same_host(host))
                lines += entry->get_line() + "\n";
    } catch (const zelt::io::ZeltFileNotFoundException&) {
        // The first host.
    }
    return lines;
}

// In the same directory because a rename cannot cross file systems; the random part keeps
// simultaneous writers from sharing one file.
std::string temporary_path_beside(const std::string& path) {
    std::array<std::uint8_t, 8> unique{};
    KivsUtility::generate_random_bytes(unique);
    return path + "." + zelt::_rt::zelt_hex_dump(unique) + ".tmp";
}

void replace_file(const std::string& path, std::string_view content) {
    const std::string temporary = temporary_path_beside(path);
    zelt::Descriptor file(zelt_open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
    if (!file)
        throw_io_error(kSource, "Opening a file to write known_hosts was failed.");
    // Set only after the exclusive open has succeeded, so that it never deletes a file that this
    // call did not create.
    zelt::ScopeExit remove_temporary([&] { unlink(temporary.c_str()); });

    // The new file takes the place of the old one with its mode too: a file that its user keeps private stays so.
    struct stat old {};
    // `st_mode` also carries the file type, which the mask removes: 0100600 becomes 0600. Without
    // an old file the mode from the open stands.
    const bool keeps_mode = stat(path.c_str(), &old) != 0 || fchmod(file.get(), old.st_mode & kPermissionBits) == 0;
    // Without the sync, a crash could leave the new name on an empty file.
    if (!keeps_mode || !zelt::write_all(file.get(), zelt::bytes_of(content)) || fsync(file.get()) != 0 || !file.close())
        throw_io_error(kSource, "Writing a known_hosts created in temporary was failed.");
    // The rename swaps the files in one step, so a reader opens either the old content or the new.
    // Afterwards the temporary name no longer exists and the cleanup is dismissed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw_io_error(kSource, "Renaming a known_hosts created in temporary was failed.");
    remove_temporary.dismiss();
}

}  // namespace

// Requires exactly three fields. A blank line is not skipped but refused for its missing host
// name. The base64 text is not decoded here, so damage to it shows only as a key that differs.
KivsKnownHost KivsKnownHost::parse(std::string line) {
    KivsKnownHost entry;
    std::string_view rest = line;
    entry.host_name_ = require_field(rest, "Host name was not found in an entry of known_hosts.");
    entry.key_type_ = require_field(rest, "Public key type was not found in an entry of known_hosts.");
    if (!equals_ignore_case(entry.key_type_, kKeyType))
        throw ZeltIOException(kEntrySource, "Public key type is not 'kiv-rsa' in an entry of known_hosts.");
    entry.key_ = require_field(rest, "Public key in base64 was not found in an entry of known_hosts.");
    if (!take_field(rest).empty())
        throw ZeltIOException(kEntrySource, "Further field is found in an entry of known_hosts.");
    // Moved last, because `rest` is a view into `line` until the final field has been checked.
    entry.line_ = std::move(line);
    return entry;
}

KivsKnownHost KivsKnownHost::create(const std::string& host_name, const zelt::security::key::ZeltPublicKey& key) {
    if (host_name.empty())
        throw ZeltIllegalArgumentException(kEntrySource, "Host name for the given host key is empty.");
    if (!equals_ignore_case(key.get_algorithm(), zelt::security::key::kRsaAlgorithm))
        throw ZeltIllegalArgumentException(kEntrySource, "An algorithm of the give host key is not RSA.");

    KivsKnownHost entry;
    entry.host_name_ = host_name;
    entry.key_type_ = kKeyType;
    // By the numbers, in the one DER that they have: the same text as the lines that were written from this key.
    try {
        entry.key_ = base64_encode(zelt::security::key::rsa_public_key_to_pkcs1(kEntrySource, key.get_encoded()));
    } catch (const zelt::security::ZeltInvalidKeyException& failure) {
        throw ZeltIllegalArgumentException(kEntrySource, failure);
    }
    entry.line_ = entry.host_name_ + " " + entry.key_type_ + " " + entry.key_;
    return entry;
}

bool KivsKnownHost::names_same_host(const KivsKnownHost& other) const noexcept {
    return equals_ignore_case(host_name_, other.host_name_);
}

// Base64 distinguishes case, so the key must match exactly, while host and type need not. The same
// host with another key passes `names_same_host` but not this.
bool KivsKnownHost::equals(const KivsKnownHost& other) const noexcept {
    return names_same_host(other) && equals_ignore_case(key_type_, other.key_type_) && key_ == other.key_;
}

KivsKnownHostsFile KivsKnownHostsFile::load(const std::string& path) {
    constexpr char kFailed[] = "Opening a file of known_hosts was failed.";
    if (Stream stream{zelt_fopen(path.c_str(), "r"), std::fclose})
        return KivsKnownHostsFile(std::move(stream));
    // Were an unreadable file taken for a missing one, a changed key would look new and the other hosts would be lost.
    if (errno == ENOENT)
        throw zelt::io::ZeltFileNotFoundException(kSource, kFailed);
    throw_io_error(kSource, kFailed);
}

void KivsKnownHostsFile::save_with(const std::string& path, const KivsKnownHost& entry) {
    ensure_directory_of(path);
    // The old lines are collected in full before the file is replaced, and the new entry always
    // ends up last.
    replace_file(path, lines_of_other_hosts(path, entry) + entry.get_line() + "\n");
}

// Looks one entry ahead and holds it in `pending_`, so repeated calls read no further. When
// parsing throws, the bad line is already consumed and the next call goes on with the one after
// it.
bool KivsKnownHostsFile::has_next() {
    if (!pending_)
        if (auto line = read_line())
            pending_ = KivsKnownHost::parse(std::move(*line));
    return pending_.has_value();
}

std::optional<KivsKnownHost> KivsKnownHostsFile::next() {
    // The exchange empties `pending_`, which makes the following call read a new line.
    return has_next() ? std::exchange(pending_, std::nullopt) : std::nullopt;
}

std::optional<std::string> KivsKnownHostsFile::read_line() {
    std::string line;
    // An int, so that a byte of 0xFF is not mistaken for EOF.
    int next = 0;
    while ((next = std::getc(stream_.get())) != EOF && next != '\n')
        line += static_cast<char>(next);
    // `getc` returns EOF for an error as well, and a failed read must not pass for the end of the
    // file.
    if (std::ferror(stream_.get()))
        throw_io_error(kSource, "Reading a file of known_hosts was failed.");
    // A last line without a newline still counts: "a\nb" yields "a", "b" and then nothing.
    if (next == EOF && line.empty())
        return std::nullopt;
    zelt::_rt::zelt_chomp(line);
    return line;
}

}  // namespace _kiv::security

#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zelt::security::key {
class ZeltPublicKey;
}

namespace _kiv::security {

/// One line of known_hosts: a host name, "kiv-rsa", and the Base64 text of the host's PKCS #1 public key. Only blanks
/// separate the fields, and there are no comments.
class KivsKnownHost {
public:
    /// Anything but exactly those three fields raises `ZeltIOException`.
    static KivsKnownHost parse(std::string line);
    /// An empty name, or a key that is not RSA, raises `ZeltIllegalArgumentException`.
    static KivsKnownHost create(const std::string& host_name, const zelt::security::key::ZeltPublicKey& key);

    bool names_same_host(const KivsKnownHost& other) const noexcept;
    /// The same host with the same key. Letter case matters only in the key.
    bool equals(const KivsKnownHost& other) const noexcept;

    const std::string& get_line() const noexcept { return line_; }
    const std::string& get_host_name() const noexcept { return host_name_; }
    const std::string& get_key_type() const noexcept { return key_type_; }
    const std::string& get_key() const noexcept { return key_; }

private:
    KivsKnownHost() = default;

    std::string line_;
    std::string host_name_;
    std::string key_type_;
    std::string key_;
};

/// Reads the entries of a known_hosts file in order. Nothing is skipped or repaired: a malformed line or a failed read
/// raises `ZeltIOException`.
class KivsKnownHostsFile {
public:
    /// `ZeltFileNotFoundException` means that there is no such file, and nothing else.
    static KivsKnownHostsFile load(const std::string& path);

    /// Replaces the file, in one step, by the entries of all other hosts followed by `entry`; missing directories are
    /// made. A failure leaves the file as it was. Of two processes that do this at once, one may lose its entry.
    static void save_with(const std::string& path, const KivsKnownHost& entry);

    bool has_next();
    /// Nothing at the end.
    std::optional<KivsKnownHost> next();

private:
    using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

    explicit KivsKnownHostsFile(Stream stream) noexcept : stream_(std::move(stream)) {}

    std::optional<std::string> read_line();

    Stream stream_;
    std::optional<KivsKnownHost> pending_;
};

}  // namespace _kiv::security

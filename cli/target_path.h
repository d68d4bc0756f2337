#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace _kiv::_cli::_common {

struct TargetSyntax {
    std::uint16_t default_port = 0;
    bool host_alone = false;  ///< A text without a colon may be a host with an empty path.
};

/// One target as it was written: `[USER@]HOST:[PORT:]PATH`, `:PATH` on a host named elsewhere, `LOCAL:PATH` or `PATH`.
class TargetFilePath {
public:
    /// Throws `ZeltIllegalArgumentException` for an empty text, a user without a host and a port out of range.
    TargetFilePath(std::string_view text, TargetSyntax syntax, bool user_allowed);

    static bool is_inet_addr(std::string_view text) noexcept;
    static bool is_host_name(std::string_view text) noexcept;

    bool is_local_specified() const noexcept { return local_specified_; }
    bool has_remote_specifier() const noexcept { return remote_specifier_; }
    bool is_remote() const noexcept { return !host_.empty(); }
    const std::string& get_user() const noexcept { return user_; }
    const std::string& get_host() const noexcept { return host_; }
    std::uint16_t get_port() const noexcept { return port_; }
    const std::string& get_path() const noexcept { return path_; }

    /// Puts it on that host. Throws when it says that it is local, or somewhere else.
    void set_remote(const std::string& host, std::uint16_t port, bool colon_required);
    void set_port(std::uint16_t port);
    void check_no_user() const;

    bool has_wildcard() const noexcept;
    // False for a remote target.
    bool exists() const noexcept;
    bool is_directory() const noexcept;
    bool is_regular_file() const noexcept;

    std::string to_string() const;
    void print() const;

private:
    // Each takes its part off the front of `rest`.
    void take_user_and_host(std::string_view& rest);
    void take_host(std::string_view& rest, bool host_alone);
    void take_port(std::string_view& rest, std::uint16_t default_port);

    unsigned local_file_type() const noexcept;

    bool local_specified_ = false;
    bool remote_specifier_ = false;
    std::string user_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string path_;
};

}  // namespace _kiv::_cli::_common

#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/config/keys.h"

namespace _kiv::_cli::_common::prop {

/// The configuration of a client tool, read from files and option texts. Errors are recorded, not thrown: loading goes
/// on, the last error is kept, and the owner asks for it before it reads any key.
class KivCLIClientConfigurationProperties : public ClientKeys {
public:
    struct LoadOptions {
        bool must_exist = false;
        bool include_from_cwd = false;  ///< Not from the file's own directory.
    };

    virtual ~KivCLIClientConfigurationProperties() = default;

    /// Reads one top-level file. Its first line for a list key replaces that list.
    void load(const std::string& path, LoadOptions options);
    void apply_config_option(const std::string& text);

    virtual void validate() = 0;
    virtual void print(int level) const = 0;

    ConfigError get_error_code() const noexcept { return error_code_; }
    const std::string& get_error_message() const noexcept { return error_message_; }
    /// The file, or "-".
    const std::string& get_error_source() const noexcept { return error_source_; }

protected:
    /// An included file may name only the common keys, and so cannot include another.
    enum class Depth { kTopLevel, kIncluded };

    /// Applies one line: offers it to `set_common_value`, then to the tool's own keys.
    virtual void set_value(std::string_view key, Words values) = 0;
    bool set_common_value(std::string_view key, Words values);

    void parse_config(std::string path, bool must_exist, Depth depth);

    /// Gives the lists their defaults and checks the keys against each other.
    void validate_common();

    static void print_header();
    void print_parameters(int level) const;
    static void print_hint(int level);

private:
    std::string resolve_included(const std::string& path) const;
    /// False once an error is recorded.
    bool parse_lines(std::FILE& file, const std::string& path, Depth depth);
    void parse_line(std::string_view line, Depth depth);
    void record_error(ConfigError code, std::string_view source, std::string_view message);

    ConfigError error_code_ = ConfigError::kNone;
    std::string error_message_;
    std::string error_source_;
    std::string top_level_path_;
    bool include_from_cwd_ = false;
};

}  // namespace _kiv::_cli::_common::prop

#pragma once

#include <string>
#include <string_view>

namespace _kiv::_cli::_common {

/// Where the running tool is installed, and what it is made of.
class KivCLIUtility {
public:
    /// Learns the installation prefix: what stands before `default_command_path` in the executable's own path.
    static void init_prefix(const std::string& default_command_path);
    /// An absolute path under the prefix; any other path as it is.
    static std::string prefixed_path(std::string_view path);

    static bool has_prefix() noexcept { return !get_prefix().empty(); }
    static const std::string& get_prefix() noexcept;
    static bool is_placed_elsewhere() noexcept;

    struct Tool {
        const char* name;
        const char* version;
        const char* platform;
    };
    /// From a verbosity of 2 on it lists the linked libraries.
    static std::string version_text(int verbosity, const Tool& tool, bool without_place = false);
    static void print_version(int verbosity, const Tool& tool);

private:
    static std::string place_text();
};

}  // namespace _kiv::_cli::_common

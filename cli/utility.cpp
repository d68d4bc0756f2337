#include "cli/utility.h"

#include <unistd.h>

#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "runtime/io/file.h"

namespace _kiv::_cli::_common {
namespace {

using zelt::_rt::equals_ignore_case;

constexpr char kSource[] = "_kiv::_cli::_common::KivCLIUtility";

struct Installation {
    std::string default_command_path;
    std::string executable_path;
    std::string installed_prefix;
};

Installation& installation() {
    static Installation instance;
    return instance;
}

/// Returns why no prefix was found, or null.
const char* find_prefix(Installation& place) {
    const zelt::io::ZeltFile link("/proc/" + std::to_string(getpid()) + "/exe");
    if (!link.is_symbolic_link())
        return "init_prefix skipped [/proc/<pid>/exe not_symlink].";
    place.executable_path = link.read_symbolic_link();
    zelt_log_debug(kSource, "init_prefix detected %s", place.executable_path.c_str());

    if (equals_ignore_case(place.executable_path, place.default_command_path))
        return "init_prefix skipped [default_path].";
    const std::size_t at = place.executable_path.rfind(place.default_command_path);
    if (at == std::string::npos)
        return "init_previx skipped [def_path_not_included].";
    if (!place.executable_path.ends_with(place.default_command_path))
        return "init_prefix skipped [not_ending_with_def_path].";
    place.installed_prefix = place.executable_path.substr(0, at);
    return nullptr;
}

}  // namespace

void KivCLIUtility::init_prefix(const std::string& default_command_path) {
    zelt_log_debug(kSource, "init_prefix def_cmd_path %s ...", default_command_path.c_str());
    if (default_command_path.empty()) {
        zelt_log_debug(kSource, "init_prefix skipped [default_path_empty].");
        return;
    }
    installation() = {default_command_path, {}, {}};
    if (const char* reason = find_prefix(installation()))
        zelt_log_debug(kSource, "%s", reason);
    else
        zelt_log_debug(kSource, "init_prefix done (%s, %s).", get_prefix().c_str(), default_command_path.c_str());
}

std::string KivCLIUtility::prefixed_path(std::string_view path) {
    return (path.starts_with('/') ? get_prefix() : "") + std::string(path);
}

const std::string& KivCLIUtility::get_prefix() noexcept {
    return installation().installed_prefix;
}

bool KivCLIUtility::is_placed_elsewhere() noexcept {
    const Installation& place = installation();
    return !place.executable_path.empty() && !equals_ignore_case(place.executable_path, place.default_command_path);
}

std::string KivCLIUtility::place_text() {
    if (has_prefix())
        return "\nInstalled prefix : " + get_prefix() + " (" + prefixed_path(installation().default_command_path) + ")";
    return is_placed_elsewhere() ? "\nCommand placed at : " + installation().executable_path : "";
}

}  // namespace _kiv::_cli::_common

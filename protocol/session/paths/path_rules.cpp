#include "protocol/session/paths/path_rules.h"

#include <climits>
#include <cstdlib>

#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver {
namespace {

constexpr char kSource[] = "_kiv::driver::KivdUtility";

using remove::interaction::printable;

bool verdict(bool included, const char* why) {
    zelt_log_debug(kSource, "include_path_under_dir_tree %s [%s].", included ? "included" : "not_included", why);
    return included;
}

}  // namespace

bool include_path_under_dir_tree(std::string_view path, std::string_view root) {
    zelt_log_debug(kSource, "include_path_under_dir_tree root=%s path_checked=%s ...", printable(root).c_str(),
                   printable(path).c_str());
    if (root.empty() || !path.starts_with(root))
        return verdict(false, "not_match_at_head");
    if (path.size() == root.size())
        return verdict(true, "ident_path");
    if (root == "/")
        return verdict(true, "in_abs_root");

    const std::string_view rest = path.substr(root.size());
    zelt_log_debug(kSource, "include_path_under_dir_tree unmatched_part %s", printable(rest).c_str());
    return rest.starts_with('/') ? verdict(true, "child_path") : verdict(false, "not_start_with_path_sep");
}

std::string expand_tilde(std::string_view path, std::string_view home) {
    if (path != "~" && !path.starts_with("~/"))
        return std::string(path);
    if (home.empty())
        throw KivdException(kSource, KivdException::Aborted{});
    return std::string(home).append(path.substr(1));
}

std::string fold_absolute_path(std::string_view path) {
    std::string folded;
    while (!path.empty()) {
        const std::string_view name = path.substr(0, path.find('/'));
        path.remove_prefix(std::min(name.size() + 1, path.size()));
        if (name == "..")
            folded.erase(folded.empty() ? 0 : folded.rfind('/'));
        else if (!name.empty() && name != ".")
            folded.append("/").append(name);
    }
    return folded.empty() ? "/" : folded;
}

std::optional<std::string> real_path_of(const std::string& path) {
    // The system would read only up to a NUL, and answer for another path.
    char resolved[PATH_MAX];
    if (path.find('\0') != std::string::npos || !::realpath(path.c_str(), resolved))
        return std::nullopt;
    return resolved;
}

std::optional<std::string> real_entry_path_of(const std::string& path) {
    const std::size_t name_start = path.rfind('/') + 1;
    const std::string_view name = std::string_view(path).substr(name_start);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
        return real_path_of(path);

    std::optional<std::string> entry = real_path_of(name_start == 0 ? "." : path.substr(0, name_start));
    if (entry)
        entry->append(*entry == "/" ? "" : "/").append(name);
    return entry;
}

}  // namespace _kiv::driver

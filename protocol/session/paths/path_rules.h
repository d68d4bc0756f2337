#pragma once

// The rules for path texts that the session and the drivers share.

#include <optional>
#include <string>
#include <string_view>

namespace _kiv::driver {

/// Whether `path` is `root` or lies below it, by their texts. Both are absolute and normalised.
bool include_path_under_dir_tree(std::string_view path, std::string_view root);

/// Replaces "~", alone or before a slash, by the home directory; "~x" is an ordinary name. Throws `KivdException`
/// when the home is needed and empty.
std::string expand_tilde(std::string_view path, std::string_view home);

/// By the text alone: without ".", "..", and repeated or trailing slashes. Where a link comes before "..", the result
/// names another file than the path does.
std::string fold_absolute_path(std::string_view path);

/// The absolute path without links, "." or "..". Nothing when any part is missing or cannot be looked at.
std::optional<std::string> real_path_of(const std::string& path);

/// The real path of the entry's directory and the entry's own name, which may be a link or missing. A path that ends
/// in "/", "." or ".." names a directory and no entry, and is resolved whole, as the kernel does.
std::optional<std::string> real_entry_path_of(const std::string& path);

}  // namespace _kiv::driver

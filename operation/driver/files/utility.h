#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "product/services/file.h"
#include "product/services/util/wildcard.h"
#include "protocol/session/paths/path_rules.h"

namespace _kiv::driver {

class KivdUtility {
public:
    static bool has_wildcard(std::string_view pattern) noexcept {
        return pattern.find_first_of("*?") != std::string_view::npos;
    }

    /// The file that a path means to a user with these directories; the text is not normalised. Throws `KivdException`
    /// for an empty path, and when a directory that is needed is empty.
    static std::unique_ptr<_rt::KivFile> resolve_file(std::string_view path, std::string_view home,
                                                      const std::string& current_directory);

    /// False for what does not exist.
    static bool is_empty_directory(const _rt::KivFile& file);
};

}  // namespace _kiv::driver

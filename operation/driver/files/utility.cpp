#include "operation/driver/files/utility.h"

#include "protocol/session/paths/driver_exception.h"

namespace _kiv::driver {
namespace {

using _rt::KivFile;

constexpr char kSource[] = "_kiv::driver::KivdUtility";

}  // namespace

std::unique_ptr<KivFile> KivdUtility::resolve_file(std::string_view path, std::string_view home,
                                                   const std::string& current_directory) {
    std::string expanded = expand_tilde(path, home);
    if (expanded.starts_with('/'))
        return KivFile::create(std::move(expanded));
    // An empty path would name the current directory itself.
    if (expanded.empty() || current_directory.empty())
        throw KivdException(kSource, KivdException::Aborted{});
    return KivFile::create(current_directory, expanded);
}

bool KivdUtility::is_empty_directory(const KivFile& file) {
    if (!file.is_directory())
        return false;
    KivFile listing(file);
    listing.list();
    return !listing.has_next();
}

}  // namespace _kiv::driver

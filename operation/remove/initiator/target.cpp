/*
 * Finds out what a target's path leads to and opens the directory there for listing. The
 * benchmark's variant starts from the same answer and changes it only for a path that is missing.
 */
#include "operation/remove/initiator/target.h"

#include <fcntl.h>

namespace _kiv::driver::remove::initiator {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriTarget";

}  // namespace

Site KivdriTarget::locate(const KivdDocumentRoots& roots) const {
    return initiator::locate(get_path(), roots);
}

std::unique_ptr<Listing> KivdriTarget::open_listing(const Site& site) const {
    if (zelt::Descriptor directory = open_without_links(site.real_path, O_RDONLY))
        return list_directory(std::move(directory));
    // Only a directory that has gone gives null; other failures throw, naming the target's own
    // path rather than the real one.
    if (const int error = errno; !is_gone(error))
        throw_file_error(kSource, get_path(), error);
    return nullptr;
}

Site KivdriNoApplicationIOTarget::locate(const KivdDocumentRoots& roots) const {
    Site site = KivdriTarget::locate(roots);
    if (site.kind == Site::Kind::kMissing) {
        site.kind = Site::Kind::kFile;
        // With no roots set, access is granted outright; otherwise the base's verdict stands, even
        // for a missing path.
        if (roots.empty())
            site.place.access = AccessStatus::kGranted;
    }
    return site;
}

}  // namespace _kiv::driver::remove::initiator

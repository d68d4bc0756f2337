#pragma once

#include <string>

#include "operation/remove/initiator/tree/directory.h"

namespace _kiv::driver::remove::initiator {

/// What a target's path turned out to name.
struct Site {
    enum class Kind {
        kOutside,  ///< Neither in a document root nor on the way to one. Nothing else is known of it.
        kMissing,  ///< Also a FIFO, a socket or a device.
        kFile,
        kLink,
        kDirectory,
    };

    Kind kind = Kind::kOutside;
    /// The target's own entry. It has no parent when the path could not be resolved.
    Place place;
    /// The parent, open with `O_PATH`.
    zelt::Descriptor parent;
    /// Where a directory's entries are. For "link/" and for a path that ends in "." or "..", that is elsewhere than
    /// the place, at which nothing can be removed.
    std::string real_path;
};

/// Resolves an absolute path up to its last name and consults the roots before anything about it is let out. Throws
/// `ZeltSecurityException` when access is denied, and `ZeltStdException` for other failures of the file system.
Site locate(const std::string& path, const KivdDocumentRoots& roots);

/// Whether a walk may look at a path of which the roots say `access`.
bool is_within_reach(std::string_view real_path, AccessStatus access, const KivdDocumentRoots& roots);

/// Whether `errno` says that a name no longer is, or never was, what it was taken for.
bool is_gone(int error) noexcept;

/// `ZeltSecurityException` when access to the path was denied, otherwise `ZeltStdException`.
[[noreturn]] void throw_file_error(zelt::_rt::Origin origin, const std::string& path, int error);

}  // namespace _kiv::driver::remove::initiator

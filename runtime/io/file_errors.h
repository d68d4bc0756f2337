#pragma once

// How the operations of `ZeltFile` sort and word their failures. Private to this folder.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "runtime/io/exception.h"

namespace zelt::io::_file {

/// The families of operations, which differ a little in the error numbers they throw for.
enum class Operation {
    kQuery,
    kChange,        ///< Making directories, renaming, removing.
    kNodeCreation,  ///< Making links, device nodes and FIFOs.
};

enum class ErrorClass { kSecurity, kUnpermitted, kIo, kStandard, kOther };

/// Nothing is at the path, which for most queries is an answer rather than a failure.
constexpr bool is_missing(int error) noexcept {
    return error == ENOENT || error == ENOTDIR;
}

/// One failed operation on a path.
struct Failure {
    Operation operation;
    std::string_view phrase;  ///< What was being done: "deleting a file".
    std::string_view path;
    int error;

    ErrorClass classify() const noexcept;
    std::string message(ErrorClass error_class) const;

    [[noreturn]] void raise(_rt::Origin origin) const { raise_as(origin, classify()); }
    [[noreturn]] void raise_as(_rt::Origin origin, ErrorClass error_class) const;
};

/// The status of what the path leads to. Throws `ZeltSecurityException` when access is denied, else
/// `ZeltFileNotFoundException`.
struct stat stat_or_throw(_rt::Origin origin, const std::string& path);

}  // namespace zelt::io::_file

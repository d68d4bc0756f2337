#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/core/descriptor.h"

namespace _kiv::driver::remove::initiator {

/// The entries of one directory without "." and "..", in no particular order. One thread.
class Listing {
public:
    struct Entry {
        /// Good until the next call of `has_next`.
        std::string_view name;
        bool directory = false;  ///< A link to one is not.
    };

    virtual ~Listing() = default;

    /// Throws `ZeltStdException` when the directory cannot be read to its end.
    virtual bool has_next() = 0;
    /// After `has_next` has answered true.
    virtual Entry next() = 0;
    /// What the entries' names are relative to; -1 where they do not exist.
    virtual int get_descriptor() const noexcept = 0;
};

/// Takes over a directory that is open for reading.
std::unique_ptr<Listing> list_directory(zelt::Descriptor directory);

/// "file_nodiskio_0" and so on, for measuring the protocol without a disk.
std::unique_ptr<Listing> list_synthetic_files(std::uint32_t count);

}  // namespace _kiv::driver::remove::initiator

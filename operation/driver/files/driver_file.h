#pragma once

#include "product/services/file.h"

namespace _kiv::driver {

/// The base of every file that a driver handles.
class KivdFile : public _rt::KivFile {
public:
    using KivFile::KivFile;
    KivdFile() = default;
    explicit KivdFile(const KivFile& other) : KivFile(&other) {}

    std::unique_ptr<KivFile> clone() const override { return std::make_unique<KivdFile>(*this); }
};

}  // namespace _kiv::driver

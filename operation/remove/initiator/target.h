#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "operation/driver/files/input_file_list.h"
#include "operation/remove/initiator/tree/listing.h"
#include "operation/remove/initiator/tree/site.h"

namespace _kiv::driver::remove::initiator {

/// One target of the operation, by its absolute path.
class KivdriTarget : public KivdInputFile {
public:
    KivdriTarget(std::string path, std::uint32_t index, std::string text)
        : KivdInputFile(std::move(path)), index_(index), text_(std::move(text)) {}

    std::unique_ptr<KivFile> clone() const override { return std::make_unique<KivdriTarget>(*this); }

    std::uint32_t get_target_index() const noexcept { return index_; }
    /// As it was given, before "~" and the current directory had their say.
    const std::string& get_target_text() const noexcept { return text_; }

    virtual Site locate(const KivdDocumentRoots& roots) const;
    /// The entries of the directory that the site is; null when it has gone since.
    virtual std::unique_ptr<Listing> open_listing(const Site& site) const;

private:
    std::uint32_t index_;
    std::string text_;
};

/// Stands in for a target in a benchmark: a directory holds that many files, and anything else, there or not, is one.
class KivdriNoApplicationIOTarget final : public KivdriTarget {
public:
    KivdriNoApplicationIOTarget(const std::string& path, std::uint32_t index, std::uint32_t file_count)
        : KivdriTarget(path, index, path), file_count_(file_count) {}

    std::unique_ptr<KivFile> clone() const override { return std::make_unique<KivdriNoApplicationIOTarget>(*this); }

    Site locate(const KivdDocumentRoots& roots) const override;
    std::unique_ptr<Listing> open_listing(const Site&) const override { return list_synthetic_files(file_count_); }

private:
    std::uint32_t file_count_;
};

}  // namespace _kiv::driver::remove::initiator

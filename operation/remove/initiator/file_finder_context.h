#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "operation/remove/driver/options.h"
#include "operation/remove/initiator/file.h"
#include "operation/remove/initiator/target.h"
#include "product/services/util/sequence_generator.h"

namespace _kiv::driver {
class KivdWildcardsFilenameFilter;
}

namespace _kiv::driver::remove::initiator {

/// What all levels of all walks of an operation share.
struct WalkSettings {
    RemoveOptions options;
    bool no_diskio;
    /// The longest relative path, in this host's bytes, that a request surely carries once it is converted. A
    /// subdirectory that could hold an entry whose path is longer is reported, not entered, so that every entry is
    /// named whole.
    std::size_t max_relative_path_length;
    const KivdDocumentRoots& roots;
    util::KivuSequenceGenerator& file_ids;
    /// An ended entry that the map has let go of, for the next entry of a listing to be made in.
    FilePointer& spare;
};

/// One directory of a depth-first walk. It descends by descriptor and never through a link, and it removes nothing.
/// The finder's thread.
class KivdriFileFinderContext {
public:
    /// At most one of the two is set. With neither, an entry was passed over.
    struct Step {
        FilePointer entry = {};
        /// To be walked to its end, and deleted, before this context takes another step.
        std::unique_ptr<KivdriFileFinderContext> child = {};
    };

    /// The walk of a target that is a directory.
    KivdriFileFinderContext(const WalkSettings& settings, const KivdriTarget& target, const Site& site,
                            std::unique_ptr<Listing> listing);
    /// The walk of a target's parent that offers, at every level, the files that the target's name matches as a
    /// wildcard pattern, and all empty directories. Null when the parent cannot be walked.
    static std::unique_ptr<KivdriFileFinderContext> create_for_pattern(const WalkSettings& settings,
                                                                       const KivdriTarget& target, const Site& site);
    /// The only entry of a target that is no directory or lies outside the roots.
    static FilePointer make_target_entry(const WalkSettings& settings, const KivdriTarget& target, const Site& site);

    bool is_finished() const noexcept { return finished_; }
    std::string get_relative_prefix() const { return directory_->get_prefix(); }

    /// Throws `ZeltSecurityException` for a subdirectory that may not be read, and `KivdException` when a directory
    /// cannot be opened or listed for another reason than that it has gone.
    Step perform();

private:
    KivdriFileFinderContext(const KivdriFileFinderContext& parent, Place place, std::unique_ptr<Listing> listing,
                            bool writable);

    void begin(std::shared_ptr<Directory> directory);
    bool has_next() const { return listing_ && listing_->has_next(); }

    Step take_entry();
    Step perform_file(Place&& place);
    Step perform_child_dir(Place&& place);
    Step perform_empty_dir();

    /// What the relative paths of this directory's entries begin with. Kept while this context takes its entries, and
    /// let go when a subdirectory's walk begins, so that a chain of directories holds one at a time.
    const std::string& prefix();
    FilePointer make_entry(Place&& place, EntryTraits traits);
    FilePointer make_refused_directory(Place&& place, Reason reason);
    FilePointer make_own_entry(EntryTraits traits);
    static std::uint32_t count_finished(const KivdriFileFinderContext* context);

    const WalkSettings& settings_;
    const KivdriFileFinderContext* parent_ = nullptr;
    std::uint32_t target_index_;
    /// Shared with every context below the first.
    std::shared_ptr<const KivdWildcardsFilenameFilter> pattern_;
    std::shared_ptr<const Directory> directory_;
    /// Let go once its last entry has been taken, so that a chain of directories holds one descriptor.
    std::unique_ptr<Listing> listing_;
    bool writable_;
    std::string prefix_;

    bool begun_ = false;
    /// The peer has been asked about entering, and is to be asked about leaving.
    bool entered_ = false;
    bool finished_ = false;
};

}  // namespace _kiv::driver::remove::initiator

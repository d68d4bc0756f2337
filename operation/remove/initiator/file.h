#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "operation/remove/driver/file.h"
#include "operation/remove/initiator/tree/directory.h"

namespace _kiv::driver::remove::initiator {

// What the walk of a directory produces.
inline constexpr EntryTraits kListedFile{.walk_mark1 = true, .walk_mark2 = true};
inline constexpr EntryTraits kListedDirectory{.directory = true, .walk_mark1 = true, .walk_mark2 = true};

/// An entry on the side that holds it. It is removed by its place; its full path is for the records and the log.
class KivdriFile final : public KivdrFile {
public:
    /// One that a directory's listing has produced, which is named by that directory and its own name.
    KivdriFile(std::uint32_t target_index, FileId file_id, std::string relative_path, EntryTraits traits, Place place)
        : KivdrFile(target_index, file_id, std::move(relative_path), traits), place_(std::move(place)) {}
    /// One that is named by a path of its own: a target, or a directory that reports on itself.
    KivdriFile(std::uint32_t target_index, FileId file_id, std::string path, std::string relative_path,
               EntryTraits traits, Place place)
        : KivdrFile(target_index, file_id, std::move(relative_path), traits),
          path_(std::move(path)),
          place_(std::move(place)) {}

    /// Makes an ended entry that nobody else holds any longer into a new one, as the first constructor would make it.
    void renew(std::uint32_t target_index, FileId file_id, std::string&& relative_path, EntryTraits traits,
               Place&& place) noexcept {
        KivdrFile::renew(target_index, file_id, std::move(relative_path), traits);
        path_.clear();
        place_ = std::move(place);
        finished_ancestors_ = 0;
        refusal_ = reason::kNone;
        removes_nothing_ = false;
    }

    /// For an ended entry that nobody else holds: the name's room, for the entry that will be made in its place.
    std::string take_name() noexcept { return std::exchange(place_.name, {}); }

    /// Spelled as the target was, and put together when asked for: few entries are ever named by it.
    std::string get_path() const { return path_.empty() ? join_path(place_.parent->get_path(), place_.name) : path_; }
    const Place& get_place() const noexcept { return place_; }

    /// How many directories, from its parent upwards, have nothing after this entry and are to go with it. A
    /// directory that gets a leaving record is not among them, nor is anything above the target.
    std::uint32_t get_finished_ancestors() const noexcept { return finished_ancestors_; }
    void set_finished_ancestors(std::uint32_t count) noexcept { finished_ancestors_ = count; }

    /// Why the entry is only reported and not offered for removal, or 0.
    Reason get_refusal() const noexcept {
        return place_.access == AccessStatus::kOutsideRoots ? reason::kFileSkipped : refusal_;
    }
    void set_refusal(Reason reason) noexcept { refusal_ = reason; }

    /// For a record that only tells the peer where the walk is.
    bool removes_nothing() const noexcept { return removes_nothing_; }
    void set_removes_nothing() noexcept { removes_nothing_ = true; }

private:
    /// Empty for an entry that a listing has produced.
    std::string path_;
    Place place_;
    std::uint32_t finished_ancestors_ = 0;
    Reason refusal_ = reason::kNone;
    bool removes_nothing_ = false;
};

using FilePointer = std::shared_ptr<KivdriFile>;

}  // namespace _kiv::driver::remove::initiator

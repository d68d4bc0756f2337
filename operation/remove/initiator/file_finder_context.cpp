#include "operation/remove/initiator/file_finder_context.h"

#include <fcntl.h>
#include <limits.h>

#include <utility>

#include "operation/driver/files/wildcards_filter.h"
#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::initiator {
namespace {

using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriFileFinderContext";
constexpr char kTopPrefix[] = "./";

EntryTraits with_protection(EntryTraits traits, bool writable) noexcept {
    traits.asks_confirmation = traits.write_protected = !writable;
    return traits;
}

/// A link is never write-protected, and what it leads to is not looked at; nor is anything outside the roots.
bool is_writable(const WalkSettings& settings, int parent, const Place& place) {
    if (settings.no_diskio || place.access == AccessStatus::kOutsideRoots)
        return true;
    if (::faccessat(parent, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // A refusal, a read-only file system, a running program and a vanished entry answer no; the rest is a failure.
    if (errno != EACCES && errno != ENOENT && errno != EROFS && errno != ETXTBSY)
        zelt::_rt::report_exception(kSource, ZeltStdException(kSource, ErrorCode{}));
    return false;
}

/// A forced removal asks about no file, so no file's protection is tested. A directory's still is: it decides whether
/// the directory goes once emptied.
bool is_file_writable(const WalkSettings& settings, int parent, const Place& place) {
    return settings.options.force || is_writable(settings, parent, place);
}

}  // namespace

KivdriFileFinderContext::KivdriFileFinderContext(const WalkSettings& settings, const KivdriTarget& target,
                                                 const Site& site, std::unique_ptr<Listing> listing)
    : settings_(settings),
      target_index_(target.get_target_index()),
      listing_(std::move(listing)),
      writable_(is_writable(settings, site.parent.get(), site.place)) {
    auto directory = std::make_shared<Directory>();
    directory->access = settings_.roots.check_real_path(site.real_path, AccessType::kDelete);
    directory->place = site.place;
    directory->top_real_path = site.real_path;
    directory->top_path = target.get_path();
    begin(std::move(directory));
    zelt_log_debug(kSource, "construct find_at %s", interaction::printable(directory_->get_path()).c_str());
}

KivdriFileFinderContext::KivdriFileFinderContext(const KivdriFileFinderContext& parent, Place place,
                                                 std::unique_ptr<Listing> listing, bool writable)
    : settings_(parent.settings_),
      parent_(&parent),
      target_index_(parent.target_index_),
      pattern_(parent.pattern_),
      listing_(std::move(listing)),
      writable_(writable) {
    begin(make_subdirectory(std::move(place)));
    zelt_log_debug(kSource, "construct find_at %s (%s)", interaction::printable(directory_->get_path()).c_str(),
                   interaction::printable(directory_->get_prefix()).c_str());
}

std::unique_ptr<KivdriFileFinderContext> KivdriFileFinderContext::create_for_pattern(const WalkSettings& settings,
                                                                                     const KivdriTarget& target,
                                                                                     const Site& site) {
    if (!site.place.parent)
        return nullptr;
    const std::string path = site.place.parent->get_real_path();
    const KivdriTarget parent(path, target.get_target_index(), path);
    const Site parent_site = parent.locate(settings.roots);
    auto listing = parent_site.kind == Site::Kind::kDirectory ? parent.open_listing(parent_site) : nullptr;
    if (!listing)
        return nullptr;

    auto context = std::make_unique<KivdriFileFinderContext>(settings, parent, parent_site, std::move(listing));
    auto pattern = std::make_shared<KivdWildcardsFilenameFilter>();
    pattern->load_pattern(site.place.name);
    context->pattern_ = std::move(pattern);
    return context;
}

FilePointer KivdriFileFinderContext::make_target_entry(const WalkSettings& settings, const KivdriTarget& target,
                                                       const Site& site) {
    const std::string& name = site.place.name;
    zelt_log_debug(kSource, "construct find_at %s", interaction::printable(target.get_path()).c_str());
    zelt_log_debug(kSource, "perform_file file found_at %s (%s, r=%s)",
                   interaction::printable(target.get_path()).c_str(), interaction::printable(name).c_str(),
                   interaction::printable(name).c_str());
    const EntryTraits traits = with_protection({}, is_file_writable(settings, site.parent.get(), site.place));
    return std::make_shared<KivdriFile>(target.get_target_index(), settings.file_ids.next(), target.get_path(), name,
                                        traits, site.place);
}

void KivdriFileFinderContext::begin(std::shared_ptr<Directory> directory) {
    // A synthetic listing has no identity, so nothing can be removed in its name.
    directory->identity = identity_of(listing_->get_descriptor()).value_or(FileIdentity{});
    directory_ = std::move(directory);
}

KivdriFileFinderContext::Step KivdriFileFinderContext::perform() {
    try {
        if (!std::exchange(begun_, true)) {
            if (!has_next())
                return perform_empty_dir();
            entered_ = settings_.options.prompt_every || !writable_;
            if (entered_) {
                EntryTraits traits = kListedDirectory;
                traits.entering_directory = true;
                return {make_own_entry(traits)};
            }
        }
        if (has_next())
            return take_entry();
    } catch (const ZeltStdException& failure) {
        throw KivdException(kSource, failure);
    }

    finished_ = true;
    if (!entered_)
        return {};
    EntryTraits traits = kListedDirectory;
    traits.leaving_directory = true;
    return {make_own_entry(traits)};
}

KivdriFileFinderContext::Step KivdriFileFinderContext::take_entry() {
    const Listing::Entry entry = listing_->next();
    // The entry is made in the one that ended before it, names and all, unless another holds that one still.
    if (settings_.spare && !is_sole_holder(settings_.spare))
        settings_.spare.reset();
    Place place{directory_, settings_.spare ? settings_.spare->take_name() : std::string(), directory_->access};
    place.name.assign(entry.name);

    if (place.access != AccessStatus::kGranted) {
        const std::string real_path = join_path(directory_->get_real_path(), place.name);
        place.access = settings_.roots.check_real_path(real_path, AccessType::kDelete);
        // The peer learns that something was left out, but neither its name nor its kind.
        if (!is_within_reach(real_path, place.access, settings_.roots))
            return {std::make_shared<KivdriFile>(target_index_, settings_.file_ids.next(), prefix(), kListedFile,
                                                 std::move(place))};
    }

    Step step = entry.directory ? perform_child_dir(std::move(place)) : perform_file(std::move(place));
    if (!has_next())
        listing_.reset();
    return step;
}

KivdriFileFinderContext::Step KivdriFileFinderContext::perform_file(Place&& place) {
    if (pattern_ && !pattern_->matches(place.name)) {
        zelt_log_debug(kSource, "perform_file skipped [regex_not_matched] (%s).",
                       interaction::printable(join_path(directory_->get_path(), place.name)).c_str());
        return {};
    }

    const bool writable = is_file_writable(settings_, listing_->get_descriptor(), place);
    FilePointer file = make_entry(std::move(place), with_protection(kListedFile, writable));
    file->set_finished_ancestors(count_finished(this));
    zelt_log_debug(kSource, "perform_file file found_at %s (%s, r=%s)",
                   interaction::printable(file->get_path()).c_str(),
                   interaction::printable(file->get_place().name).c_str(),
                   interaction::printable(file->get_relative_path()).c_str());
    return {std::move(file)};
}

KivdriFileFinderContext::Step KivdriFileFinderContext::perform_child_dir(Place&& place) {
    // Spelled only for the log and for a failure: a chain would spell each of its levels at each level.
    const auto path = [&] { return join_path(directory_->get_path(), place.name); };
    // Below it, an entry is named by the directory's prefix, its own name and, for a directory, a slash.
    const std::size_t longest_below = directory_->get_prefix_size() + place.name.size() + 1 + NAME_MAX + 1;
    if (longest_below > settings_.max_relative_path_length) {
        zelt_log_debug(kSource, "perform_child_dir skipped [over_max_path_len] (%s, %s).",
                       interaction::printable(path()).c_str(),
                       interaction::printable(directory_->get_prefix() + place.name).c_str());
        return {make_refused_directory(std::move(place), reason::kFindingFilesFailed)};
    }
    if (!settings_.options.recursive) {
        zelt_log_debug(kSource, "perform_child_dir skipped [no_recursive] (%s).",
                       interaction::printable(path()).c_str());
        return {};
    }
    zelt_log_debug(kSource, "perform_child_dir dir found_at %s (%s)", interaction::printable(path()).c_str(),
                   interaction::printable(place.name).c_str());

    const int parent = listing_->get_descriptor();
    zelt::Descriptor child(::openat(parent, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) {
        if (const int error = errno; !is_gone(error))
            throw_file_error(kSource, path(), error);
        // Gone with all it held, as when another target held it too, it may have been the last that kept this one.
        FilePointer file = make_refused_directory(std::move(place), reason::kFileNotFound);
        file->set_finished_ancestors(count_finished(this));
        return {std::move(file)};
    }

    const bool writable = is_writable(settings_, parent, place);
    std::string().swap(prefix_);
    return {.child = std::unique_ptr<KivdriFileFinderContext>(
                new KivdriFileFinderContext(*this, std::move(place), list_directory(std::move(child)), writable))};
}

KivdriFileFinderContext::Step KivdriFileFinderContext::perform_empty_dir() {
    finished_ = true;
    if (!settings_.options.del_empty_dir && !settings_.options.recursive) {
        zelt_log_debug(kSource, "perform_empty_dir skipped [no_delete_empty_dir] (%s).",
                       interaction::printable(directory_->get_path()).c_str());
        return {};
    }
    zelt_log_debug(kSource, "perform_empty_dir empty_dir found_at %s (%s, r=%s)",
                   interaction::printable(directory_->get_path()).c_str(), parent_ ? kTopPrefix : "",
                   interaction::printable(directory_->get_prefix()).c_str());
    return {make_own_entry(kListedDirectory)};
}

const std::string& KivdriFileFinderContext::prefix() {
    if (prefix_.empty())
        prefix_ = directory_->get_prefix();
    return prefix_;
}

FilePointer KivdriFileFinderContext::make_entry(Place&& place, EntryTraits traits) {
    // Every entry would otherwise cost an allocation here and a release at the next insert, and so would each of its
    // two names that is too long to be kept in the string itself. Nobody else holds the spare (`take_entry`).
    FilePointer file = std::exchange(settings_.spare, nullptr);
    const std::string& above = prefix();
    std::string relative_path = file ? file->take_relative_path() : std::string();
    relative_path.reserve(above.size() + place.name.size() + 1);
    relative_path.assign(above).append(place.name);
    if (traits.directory)
        relative_path += '/';
    const FileId file_id = settings_.file_ids.next();
    if (file)
        file->renew(target_index_, file_id, std::move(relative_path), traits, std::move(place));
    else
        file = std::make_shared<KivdriFile>(target_index_, file_id, std::move(relative_path), traits, std::move(place));
    return file;
}

FilePointer KivdriFileFinderContext::make_refused_directory(Place&& place, Reason reason) {
    FilePointer file = make_entry(std::move(place), kListedDirectory);
    file->set_refusal(reason);
    return file;
}

FilePointer KivdriFileFinderContext::make_own_entry(EntryTraits traits) {
    auto file =
        std::make_shared<KivdriFile>(target_index_, settings_.file_ids.next(), directory_->get_path(),
                                     directory_->get_prefix(), with_protection(traits, writable_), directory_->place);
    if (traits.entering_directory || (traits.leaving_directory && pattern_))
        file->set_removes_nothing();
    else
        file->set_finished_ancestors(count_finished(parent_));
    return file;
}

std::uint32_t KivdriFileFinderContext::count_finished(const KivdriFileFinderContext* context) {
    std::uint32_t count = 0;
    // A pattern names files, not the directories that they happen to fill.
    for (; context && !context->pattern_ && !context->entered_ && !context->has_next(); context = context->parent_)
        ++count;
    return count;
}

}  // namespace _kiv::driver::remove::initiator

#include "operation/remove/initiator/file_finder.h"

#include <algorithm>
#include <chrono>

#include "operation/remove/initiator/file_requester.h"
#include "operation/remove/initiator/manager.h"
#include "protocol/codec/file/path_requests.h"
#include "protocol/session/paths/path_rules.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::initiator {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriFileFinder";
constexpr KivdRunner::Module kModule{kSource, 1,
                                     "You have a security error during finding files at a file or a directory"};

using Clock = std::chrono::steady_clock;

/// Few enough for the round trip to begin at once. Each full step may take twice as many as the one before, up to
/// where handing over and waking the requester cost little beside the walk.
constexpr int kFirstAdvances = 256;
constexpr int kMostAdvances = 2048;
/// On a slow file system a step ends sooner, so that the remover is not left waiting for what was found.
constexpr std::chrono::milliseconds kLongestStepDuration{8};
/// Made between two looks at the clock, which costs far less than they do.
constexpr int kAdvancesPerClockRead = 16;

}  // namespace

KivdriFileFinder::KivdriFileFinder(KivdriManager& manager)
    : KivdRunner(manager, kModule), manager_(manager), advances_(kFirstAdvances) {}

void KivdriFileFinder::connect(KivdriFileRequester& requester) {
    requester_ = &requester;
    manager_.set_finder(get_wakeup());
    // What a request carries of an entry is its relative path, in the code page of the session.
    const std::size_t longest_path =
        proto::msg::_struct::body::KivpStructRemoveFileRequestExtensionBody::kMaxPathLength /
        manager_.get_string_converter().max_bytes_per_host_byte();
    settings_.emplace(WalkSettings{manager_.get_options(), manager_.get_properties().is_no_diskio(), longest_path,
                                   manager_.get_document_roots(), manager_.get_file_ids(), spare_});
}

void KivdriFileFinder::setup_targets() {
    for (const std::string& text : manager_.get_properties().get_targets())
        add_target(text);
    if (manager_.get_properties().has_all_targets())
        close_targets();
}

void KivdriFileFinder::add_target(const std::string& text) {
    if (targets_.is_finished())
        throw KivdException(kSource, KivdException::Aborted{});
    auto target = setup_make_entry(text, static_cast<std::uint32_t>(targets_.size()));
    manager_.register_target(*target);
    targets_.add(std::move(target));
    wake();
}

void KivdriFileFinder::close_targets() {
    targets_.set_finished();
    wake();
}

std::unique_ptr<KivdriTarget> KivdriFileFinder::setup_make_entry(const std::string& text, std::uint32_t index) const {
    const std::string path = absolute_path_of(text);
    zelt_log_debug(kSource, "setup_make_entry target %s", interaction::printable(path).c_str());

    const KivdrProperties& properties = manager_.get_properties();
    if (properties.is_no_diskio() && properties.get_no_diskio_file_count() != 0 && !path.empty())
        return std::make_unique<KivdriNoApplicationIOTarget>(path, index, properties.get_no_diskio_file_count());
    return std::make_unique<KivdriTarget>(path, index, text);
}

std::string KivdriFileFinder::absolute_path_of(const std::string& text) const {
    std::string path = expand_tilde(text, manager_.get_home_dir());
    // An empty target names nothing. Joined to the current directory it would name that.
    if (path.empty() || path.starts_with('/'))
        return path;
    if (manager_.get_curdir().empty())
        throw KivdException(kSource, KivdException::Aborted{});
    return join_path(manager_.get_curdir(), path);
}

PerformCode KivdriFileFinder::step() {
    PerformCode code = PerformCode::kProgress;
    const Clock::time_point deadline = Clock::now() + kLongestStepDuration;
    int count = 0;
    while (count < advances_ && code == PerformCode::kProgress && !is_aborted()) {
        code = advance();
        if (++count % kAdvancesPerClockRead == 0 && Clock::now() >= deadline)
            break;
    }
    if (count == advances_)
        advances_ = std::min(2 * advances_, kMostAdvances);
    requester_->offer_found(found_);

    if (code != PerformCode::kFinished)
        return code;
    zelt_ilog_debug(kSource, "Finder finished.");
    return finish();
}

PerformCode KivdriFileFinder::advance() {
    if (!admit_pending())
        return PerformCode::kIdle;

    if (!contexts_.empty()) {
        step_context();
    } else if (const KivdInputFileList::Next next = targets_.take_next(); next.file) {
        open_target(static_cast<const KivdriTarget&>(*next.file));
    } else {
        return next.exhausted ? PerformCode::kFinished : PerformCode::kIdle;
    }
    return PerformCode::kProgress;
}

bool KivdriFileFinder::admit_pending() {
    if (!pending_)
        return true;
    if (!manager_.add_file(pending_, spare_))
        return false;
    manager_.notify_file_waiting(*pending_);
    found_.push_back(std::move(pending_));
    return true;
}

void KivdriFileFinder::open_target(const KivdriTarget& target) {
    // A name with wildcards in it that exists means only itself, and one that does not exist is missing.
    const Site site = target.locate(settings_->roots);
    if (site.kind == Site::Kind::kMissing)
        abort_as_missing();
    else if (site.kind == Site::Kind::kDirectory)
        open_directory(target, site);
    else
        pending_ = KivdriFileFinderContext::make_target_entry(*settings_, target, site);
}

void KivdriFileFinder::open_directory(const KivdriTarget& target, const Site& site) {
    const RemoveOptions& options = settings_->options;
    std::unique_ptr<Listing> listing;
    if (options.recursive || options.del_empty_dir) {
        listing = target.open_listing(site);
        if (!listing)
            return abort_as_missing();
    }
    if (!listing || (!options.recursive && listing->has_next())) {
        if (abort_with_reason(reason::kIsDirectory))
            zelt_log_info(kSource, "The target is directory.");
        return;
    }

    contexts_.push_back(std::make_unique<KivdriFileFinderContext>(*settings_, target, site, std::move(listing)));
    zelt_log_debug(kSource, "perform new_ctx created (stack=%zu, ctx=%p).", contexts_.size() - 1,
                   static_cast<void*>(contexts_.back().get()));
}

void KivdriFileFinder::step_context() {
    KivdriFileFinderContext& context = *contexts_.back();
    KivdriFileFinderContext::Step step;
    try {
        step = context.perform();
    } catch (const KivdException& failure) {
        if (abort_with_reason(reason::kFindingFilesFailed))
            zelt_log_info(kSource, "You have an error during finding files at a file or a directory (%s, %s).",
                          interaction::printable(context.get_relative_prefix()).c_str(), failure.what());
        return;
    }

    pending_ = std::move(step.entry);
    if (step.child) {
        contexts_.push_back(std::move(step.child));
        zelt_log_debug(kSource, "perform new_child_ctx created (stack=%zu, ctx=%p).", contexts_.size() - 1,
                       static_cast<void*>(contexts_.back().get()));
    } else if (context.is_finished()) {
        zelt_ilog_debug(kSource, "Context finished (stack=%u, ctx=%p).", static_cast<unsigned>(contexts_.size() - 1),
                        static_cast<void*>(&context));
        contexts_.pop_back();
    }
}

void KivdriFileFinder::abort_as_missing() {
    if (abort_with_reason(reason::kFileNotFound))
        zelt_log_info(kSource, "Any files specified are not found at a file finder.");
}

}  // namespace _kiv::driver::remove::initiator

#include "operation/remove/responder/file_responder.h"

#include "runtime/core/printable.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/strings.h"

namespace _kiv::driver::remove::responder {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::responder::KivdrrFileResponder";
constexpr KivdRunner::Module kModule{
    kSource, 2, "You have a security error during responding to requests of deletion of files or directories"};

[[noreturn]] void throw_mismatch(const std::string& what, const std::string& directory, const std::string& path) {
    throw KivdException(kSource, interaction::printable(what + " (ctx = " + directory + ", path = " + path + ")."));
}

}  // namespace

KivdrrFileResponder::KivdrrFileResponder(KivdrrManager& manager) : FileRunner(manager, kModule), block_size_(kSource) {}

void KivdrrFileResponder::offer_request(FilePointer&& file, Reason reason, ResultLines& lines) {
    if (reason != reason::kNone)
        return manager_.on_file_failed(*file, reason, lines);
    manager_.on_file_confirming(*file);
    enqueue(std::move(file));
}

PerformCode KivdrrFileResponder::step() {
    const PerformCode code = FileRunner::step();
    if (code == PerformCode::kProgress)
        block_size_.apply(manager_.get_link());
    return code;
}

void KivdrrFileResponder::handle(KivdrrFile& file) {
    const EntryTraits& traits = file.get_traits();
    const std::string& path = file.get_relative_path();
    const bool interactive = traits.asks_confirmation || manager_.get_options().prompt_every;
    const bool entering = interactive && traits.entering_directory;
    const bool leaving = interactive && traits.leaving_directory;
    const bool declined = entering  ? enter_directory(path)
                          : leaving ? leave_directory(path)
                                    : check_current_directory(path);

    const Verdict verdict = judge(file, declined);
    if (verdict == Verdict::kAllowed) {
        // First, because the peer's notification can come back before the answer has returned.
        manager_.on_file_accepted(file);
        answer(file, reason::kNone);
        return;
    }
    // Nobody declined an entry whose question the end of the run cut short: like the entries that the peer had not yet
    // dealt with, it stays without a line and without an answer, which could overtake the signal of the end and have
    // the peer close its run as declined.
    if (verdict == Verdict::kCutShort)
        return;
    if (entering)
        directories_.back().declined = true;
    answer(file, reason::kRemovalDeclined);
    manager_.on_file_failed(file, reason::kRemovalDeclined, lines_);
}

bool KivdrrFileResponder::enter_directory(const std::string& path) {
    const bool declined = !directories_.empty() && directories_.back().declined;
    directories_.push_back({path, declined});
    return declined;
}

bool KivdrrFileResponder::leave_directory(const std::string& path) {
    if (directories_.empty())
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    if (!zelt::_rt::equals_ignore_case(directories_.back().path, path))
        throw_mismatch("Unexpected exiting directory context", directories_.back().path, path);

    const bool declined = directories_.back().declined;
    directories_.pop_back();
    return declined;
}

bool KivdrrFileResponder::check_current_directory(const std::string& path) const {
    if (directories_.empty())
        return false;
    if (!zelt::_rt::starts_with_ignore_case(path, directories_.back().path))
        throw_mismatch("Unexpected path in directory context", directories_.back().path, path);
    return directories_.back().declined;
}

KivdrrFileResponder::Verdict KivdrrFileResponder::judge(const KivdrrFile& file, bool in_declined_directory) {
    const RemoveOptions& options = manager_.get_options();
    if (options.force)
        return Verdict::kAllowed;
    if (options.prompt_once && !options.prompt_every)
        return confirmed_once_ ? Verdict::kAllowed : ask(file);
    if (in_declined_directory)
        return Verdict::kDeclined;
    return options.prompt_every || file.get_traits().asks_confirmation ? ask(file) : Verdict::kAllowed;
}

KivdrrFileResponder::Verdict KivdrrFileResponder::ask(const KivdrrFile& file) {
    // What has been allowed so far need not wait for this answer.
    send_answers();
    ResponderLink& link = manager_.get_link();
    link.flush_file_responses();

    link.offer_pause_event(true);
    const zelt::ScopeExit resume([&] { link.offer_pause_event(false); });
    const bool yes = manager_.confirm(file);
    // A yes that comes once the run is ending could overtake the signal of its abort.
    if (manager_.is_ending())
        return Verdict::kCutShort;
    confirmed_once_ |= yes;
    return yes ? Verdict::kAllowed : Verdict::kDeclined;
}

}  // namespace _kiv::driver::remove::responder

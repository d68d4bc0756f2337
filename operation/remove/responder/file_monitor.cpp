#include "operation/remove/responder/file_monitor.h"

namespace _kiv::driver::remove::responder {
namespace {

constexpr KivdRunner::Module kModule{"_kiv::driver::remove::responder::KivdrrFileMonitor", 1,
                                     "You have a security error during monitoring results for files to be removed"};

}  // namespace

KivdrrFileMonitor::KivdrrFileMonitor(KivdrrManager& manager) : FileRunner(manager, kModule) {}

void KivdrrFileMonitor::offer_notification(FilePointer&& file, Reason reason, ResultLines& lines) {
    if (reason != reason::kNone)
        return manager_.on_file_error(*file, reason, lines);
    manager_.on_file_notifying(*file);
    enqueue(std::move(file));
}

PerformCode KivdrrFileMonitor::step() {
    const PerformCode code = FileRunner::step();
    manager_.release_files(completed_);
    completed_.clear();
    return code;
}

void KivdrrFileMonitor::handle(KivdrrFile& file) {
    answer(file, reason::kNone);

    // A peer reports some removals that did not happen with no reason, and only the flag tells.
    const bool was_to_go = !file.get_traits().entering_directory && !manager_.get_properties().is_no_diskio();
    if (was_to_go && !file.get_outcome().deleted)
        return manager_.on_file_error(file, reason::kFileNotRemoved, lines_);
    manager_.on_file_completed(file, lines_);
    completed_.push_back(file.get_file_id());
}

}  // namespace _kiv::driver::remove::responder

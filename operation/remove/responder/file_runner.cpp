#include "operation/remove/responder/file_runner.h"

#include <tuple>

#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::responder {
namespace {

constexpr std::size_t kEntriesPerStep = 512;

}  // namespace

void FileRunner::mark_done() {
    zelt_ilog_debug(source_, "Done.");
    done_ = true;
    wake();
}

void FileRunner::hand_over() {
    handed_.offer_all(arrived_);
    // Also for none: the step that it brings sends what was answered.
    wake();
}

PerformCode FileRunner::step() {
    // Read before the entries, which are handed over before the mark is set.
    const bool done = done_;
    if (handed_.take(batch_, kEntriesPerStep) == 0) {
        manager_.get_link().flush_file_responses();
        return done ? finish() : PerformCode::kIdle;
    }

    try {
        for (FilePointer& file : batch_) {
            if (is_aborted() || is_stop_requested())
                break;
            handle(*file);
            // Released once handled, not with the rest of the batch: the entry map is left holding it, and the
            // thread that made it frees it.
            file.reset();
        }
    } catch (...) {
        // What was answered before the failure goes out ahead of its abort, as far as there is room.
        manager_.write_lines(lines_);
        std::ignore = manager_.get_link().offer_file_responses(answers_);
        answers_.clear();
        throw;
    }
    send_answers();
    return PerformCode::kProgress;
}

void FileRunner::send_answers() {
    manager_.write_lines(lines_);
    manager_.answer_files(answers_);
    answers_.clear();
}

}  // namespace _kiv::driver::remove::responder

#include "operation/remove/responder/file_runner.h"

#include <algorithm>
#include <iterator>
#include <mutex>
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
    {
        const std::lock_guard lock(handed_mutex_);
        if (handed_.empty())
            handed_.swap(arrived_);
        else
            std::ranges::move(arrived_, std::back_inserter(handed_));
    }
    arrived_.clear();
    wake();
}

void FileRunner::take_batch() {
    // The last step's entries are released here, not under the lock.
    batch_.clear();
    const std::lock_guard lock(handed_mutex_);
    if (handed_.size() <= kEntriesPerStep) {
        batch_.swap(handed_);
        return;
    }
    const auto taken = handed_.begin() + kEntriesPerStep;
    batch_.assign(std::make_move_iterator(handed_.begin()), std::make_move_iterator(taken));
    handed_.erase(handed_.begin(), taken);
}

PerformCode FileRunner::step() {
    // Read before the entries, which are handed over before the mark is set.
    const bool done = done_;
    take_batch();
    if (batch_.empty()) {
        manager_.get_link().flush_file_responses();
        return done ? finish() : PerformCode::kIdle;
    }

    try {
        for (const FilePointer& file : batch_) {
            if (is_aborted() || is_stop_requested())
                break;
            handle(*file);
        }
    } catch (...) {
        // What was answered before the failure goes out ahead of its abort, as far as there is room.
        std::ignore = manager_.get_link().offer_file_responses(answers_);
        answers_.clear();
        throw;
    }
    send_answers();
    return PerformCode::kProgress;
}

void FileRunner::send_answers() {
    manager_.answer_files(answers_);
    answers_.clear();
}

}  // namespace _kiv::driver::remove::responder

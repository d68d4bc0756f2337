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

std::span<FilePointer> FileRunner::next_batch() {
    if (next_ == taken_.size()) {
        // What is left of the entries that were taken is released here, not under the lock.
        taken_.clear();
        next_ = 0;
        const std::lock_guard lock(handed_mutex_);
        taken_.swap(handed_);
    }
    const std::size_t count = std::min(kEntriesPerStep, taken_.size() - next_);
    const std::span<FilePointer> batch = std::span(taken_).subspan(next_, count);
    next_ += count;
    return batch;
}

PerformCode FileRunner::step() {
    // Read before the entries, which are handed over before the mark is set.
    const bool done = done_;
    const std::span<FilePointer> batch = next_batch();
    if (batch.empty()) {
        manager_.get_link().flush_file_responses();
        return done ? finish() : PerformCode::kIdle;
    }

    try {
        for (FilePointer& file : batch) {
            if (is_aborted() || is_stop_requested())
                break;
            handle(*file);
            // Released once handled, not with the rest of `taken_`: the entry map is left holding it, and the
            // thread that made it frees it.
            file.reset();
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

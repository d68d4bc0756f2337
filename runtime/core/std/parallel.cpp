/*
 * Splits a large copy or read among threads that are kept ready in a pool. `Pool::run` holds the
 * pool's lock while `share_out` hands each `Worker` its share and then collects the results,
 * adding up bytes or giving `kFailed`. A worker and its caller meet in `task_`: set by `assign`,
 * cleared by the worker when the result is there, awaited by `collect`. The `Task` itself lives in
 * the caller's frame, so no result may be left uncollected before the call returns.
 */
#include "runtime/core/std/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/std/timing.h"

namespace {

constexpr std::size_t kSmallestShare = 16384;
constexpr std::size_t kJobStopwatchSlot = 14;
constexpr ssize_t kFailed = -1;

/// One worker's part of an operation, in bytes or in items.
struct Share {
    std::size_t worker;
    std::size_t first;
    std::size_t count;
};

// `workers` must not be 0. With 100000 units and 3 workers the shares are 33334, 33333 and 33333,
// beginning at 0, 33334 and 66667. With 40000 units and 4 workers an even share of 10000 is too
// small, so they are 16384, 16384, 7232 and 0.
Share share_of(std::size_t worker, std::size_t workers, std::size_t total) noexcept {
    const std::size_t even = total / workers;
    if (even < kSmallestShare) {
        // Capped at `total`, so that the subtraction below cannot wrap for workers beyond the end.
        const std::size_t first = std::min(worker * kSmallestShare, total);
        return {worker, first, std::min(kSmallestShare, total - first)};
    }
    const std::size_t left_over = total % workers;
    return {worker, worker * even + std::min(worker, left_over), even + (worker < left_over ? 1 : 0)};
}

/// An operation that can be done a share at a time.
class Task {
public:
    /// The bytes done, or `kFailed`.
    virtual ssize_t run(const Share& share) const noexcept = 0;

protected:
    // Protected and not virtual: tasks are never deleted through the base.
    ~Task() = default;
};

class Worker {
public:
    explicit Worker(const zelt_pool_options& options) : options_(options), thread_([this] { serve(); }) {}

    ~Worker() {
        {
            const std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Keeps only a pointer, so `task` must live until `collect` returns. There is room for one
    // job: collect it before assigning the next.
    void assign(const Task& task, const Share& share) {
        const std::lock_guard guard(mutex_);
        task_ = &task;
        share_ = share;
        changed_.notify_all();
    }

    /// Waits for the result of what was assigned; 0 when nothing was.
    ssize_t collect() {
        std::unique_lock guard(mutex_);
        await(guard, [this] { return !task_; });
        // Resetting the result makes a worker that gets no share next time count as 0 rather than
        // repeat its old number.
        return std::exchange(result_, 0);
    }

private:
    void serve() {
        std::unique_lock guard(mutex_);
        for (;;) {
            await(guard, [this] { return task_ || stopping_; });
            if (stopping_)
                return;
            const zelt_time_point start = zelt_gettimeofday();
            // The job runs with the mutex held, so `collect` and the destructor wait until it is
            // finished.
            result_ = task_->run(share_);
            zelt_stopwatch_stop(start, kJobStopwatchSlot);
            task_ = nullptr;
            // Caller and worker wait on the same condition variable, hence `notify_all`.
            changed_.notify_all();
        }
    }

    // Called and left with `guard` locked. The condition is tested again under the lock after each
    // wait, so a timeout or a spurious wake-up does no harm.
    void await(std::unique_lock<std::mutex>& guard, auto condition) {
        while (!condition()) {
            if (options_.poll) {
                guard.unlock();
                std::this_thread::yield();
                guard.lock();
            } else {
                changed_.wait_for(guard, options_.wait);
            }
        }
    }

    const zelt_pool_options options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const Task* task_ = nullptr;
    Share share_{};
    ssize_t result_ = 0;
    bool stopping_ = false;
    // Declared last, because the thread starts in the constructor and uses the members above at
    // once.
    std::thread thread_;
};

class Pool {
public:
    int initialise(const zelt_pool_options& options) noexcept {
        const std::lock_guard guard(mutex_);
        if (users_ == std::numeric_limits<std::uint64_t>::max())
            return -1;
        // Counted before the workers are made, which is why a failed start needs its shut-down
        // too.
        ++users_;
        if (options_)
            return 0;
        try {
            while (workers_.size() < options.workers)
                workers_.push_back(std::make_unique<Worker>(options));
        } catch (const std::exception&) {
            // `options_` is still empty here, so the next start tries again from nothing.
            workers_.clear();
            return -1;
        }
        options_ = options;
        return 0;
    }

    int shut_down() noexcept {
        const std::lock_guard guard(mutex_);
        // The first test keeps a surplus shut-down from wrapping the count.
        if (users_ > 0 && --users_ == 0) {
            workers_.clear();
            options_.reset();
        }
        return 0;
    }

    /// Runs `task` over `total` units, provided that the number of workers lies within the bounds.
    ssize_t run(const Task& task, std::size_t total, std::size_t fewest_workers, std::size_t most_workers) noexcept {
        try {
            std::unique_lock guard(mutex_);
            if (options_ && options_->direct && workers_.size() < 2) {
                // Direct callers need no worker, so they let go of the pool and can run side by
                // side. Worker 0 gets everything, which for a read means the first stream; the
                // bounds below are not applied.
                guard.unlock();
                return task.run({0, 0, total});
            }
            // An empty pool would make `share_of` divide by zero, and a read with more workers
            // than streams would index past `streams_`.
            if (workers_.empty() || workers_.size() < fewest_workers || workers_.size() > most_workers)
                return kFailed;
            return share_out(task, total);
        } catch (const std::system_error& error) {
            std::printf("error L%u : %u\n", __LINE__, error.code().value());
            return kFailed;
        }
    }

private:
    ssize_t share_out(const Task& task, std::size_t total) {
        for (std::size_t index = 0; index < workers_.size(); ++index) {
            if (const Share share = share_of(index, workers_.size(), total); share.count != 0)
                workers_[index]->assign(task, share);
        }
        ssize_t sum = 0;
        // Goes on after a failure, since the other workers may still be using `task`. One failure
        // makes the whole sum `kFailed`.
        for (const auto& worker : workers_) {
            const ssize_t result = worker->collect();
            sum = sum == kFailed || result == kFailed ? kFailed : sum + result;
        }
        return sum;
    }

    std::mutex mutex_;
    std::uint64_t users_ = 0;
    std::optional<zelt_pool_options> options_;  ///< Set while the pool is running.
    std::vector<std::unique_ptr<Worker>> workers_;
};

// Separate pools, so a long read does not hold up a copy.
constinit Pool copy_pool;
constinit Pool read_pool;

class Copy final : public Task {
public:
    Copy(void* destination, const void* source) noexcept
        : destination_(static_cast<std::byte*>(destination)), source_(static_cast<const std::byte*>(source)) {}

    ssize_t run(const Share& share) const noexcept override {
        std::copy_n(source_ + share.first, share.count, destination_ + share.first);
        return static_cast<ssize_t>(share.count);
    }

private:
    std::byte* destination_;
    const std::byte* source_;
};

class Read final : public Task {
public:
    Read(void* buffer, std::size_t item_size, std::span<std::FILE* const> streams) noexcept
        : buffer_(static_cast<std::byte*>(buffer)), item_size_(item_size), streams_(streams) {}

    ssize_t run(const Share& share) const noexcept override {
        std::FILE* stream = streams_[share.worker];
        // `fread` comes back short only at the end of the stream or after an error.
        const std::size_t items = std::fread(buffer_ + share.first * item_size_, item_size_, share.count, stream);
        // With 8-byte items, a share of 100 that meets the end of its stream after 60 gives 480.
        // The sum over the workers does not show which part of the buffer stayed unfilled.
        return items < share.count && std::ferror(stream) ? kFailed : static_cast<ssize_t>(items * item_size_);
    }

private:
    std::byte* buffer_;
    std::size_t item_size_;
    std::span<std::FILE* const> streams_;
};

}  // namespace

int zelt_copy_pool_initialise(const zelt_pool_options& options) noexcept {
    return copy_pool.initialise(options);
}

int zelt_copy_pool_shut_down() noexcept {
    return copy_pool.shut_down();
}

int zelt_read_pool_initialise(const zelt_pool_options& options) noexcept {
    return read_pool.initialise(options);
}

int zelt_read_pool_shut_down() noexcept {
    return read_pool.shut_down();
}

void* zelt_parallel_copy(void* destination, const void* source, std::size_t length) noexcept {
    constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();
    // Copying 0 bytes gives 0, not `kFailed`, and so returns `destination`.
    return copy_pool.run(Copy(destination, source), length, 1, kAnyNumber) == kFailed ? nullptr : destination;
}

ssize_t zelt_parallel_read(void* buffer, std::size_t item_size, std::size_t item_count,
                           std::span<std::FILE* const> streams, std::size_t minimum_workers) noexcept {
    if (streams.empty())
        return kFailed;
    // The work is shared out in items, but the result is in bytes.
    return read_pool.run(Read(buffer, item_size, streams), item_count, minimum_workers, streams.size());
}

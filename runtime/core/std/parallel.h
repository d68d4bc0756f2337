#pragma once

// Two process-wide pools of threads that share out one large memory copy, or one large read. Any thread may use them;
// a pool runs one operation at a time.
//
// Work is dealt out from the front, to one worker after the other: equal shares, the first workers taking one unit
// more of what is left over, or 16384 units each where a share would be less than that.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <span>

struct zelt_pool_options {
    std::size_t workers = 0;
    bool poll = true;  ///< Callers and workers spin, which trades processors for latency.
    std::chrono::nanoseconds wait = std::chrono::milliseconds(100);  ///< The longest wait when they do not.
    bool direct = false;  ///< With fewer than two workers the caller does the work itself.
};

// 0 or -1. Every start, even one that fails, is paired with a shut-down. The first user's options hold until the last
// one has shut down.
int zelt_copy_pool_initialise(const zelt_pool_options& options) noexcept;
int zelt_copy_pool_shut_down() noexcept;
int zelt_read_pool_initialise(const zelt_pool_options& options) noexcept;
int zelt_read_pool_shut_down() noexcept;

/// As `memcpy`; null when the pool cannot do it.
void* zelt_parallel_copy(void* destination, const void* source, std::size_t length) noexcept;

/// Each worker reads its share of the items from its own stream, which the caller has positioned, into that share's
/// place in `buffer`. Returns the bytes of whole items read; -1 for a read error, or too few workers or streams.
ssize_t zelt_parallel_read(void* buffer, std::size_t item_size, std::size_t item_count,
                           std::span<std::FILE* const> streams, std::size_t minimum_workers) noexcept;

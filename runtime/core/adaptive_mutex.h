#pragma once

#include <pthread.h>

#include <mutex>

namespace zelt {

/// A mutex that tries for a moment before it sleeps. For one that several threads take for every file and hold for a
/// few instructions: falling asleep and being woken costs a hundred times what they would wait for.
class AdaptiveMutex : public std::mutex {
public:
    AdaptiveMutex() noexcept { *native_handle() = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP; }
};

}  // namespace zelt

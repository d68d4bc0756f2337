#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "product/services/shared_record.h"

namespace _kiv::_rt {

/// Hands out heap blocks against a budget that all processes of a service share. A request is admitted while the total
/// is below the limit, so the last block may overshoot it. Owned by the system object; any thread may use it.
class KivMemoryManager {
public:
    KivMemoryManager(std::uint32_t budget, ProcessRole role);
    /// Frees the blocks that are still out.
    ~KivMemoryManager();

    static std::unique_ptr<KivMemoryManager> create(std::uint32_t budget, ProcessRole role) {
        return std::make_unique<KivMemoryManager>(budget, role);
    }

    /// Waits while the budget is exhausted. Null when the heap is, and after `teardown`.
    void* allocate(std::size_t size);
    /// Nothing while the budget is exhausted, otherwise what `allocate` gives.
    std::optional<void*> try_allocate(std::size_t size);
    void free(void* block);

    /// Sets part of the budget aside for this process; false when that would reach the limit.
    bool reserve(std::uint32_t size);
    /// Throws `ZeltIllegalArgumentException` for more than is reserved.
    void unreserve(std::uint32_t size);

    /// Forgets what crashed processes never gave back.
    void reset_acquisition() noexcept;
    /// Frees every block, releases the waiters and leaves the shared budget.
    void teardown();
    void print_state() const;

private:
    struct Budget {
        std::uint32_t ref;
        std::int64_t limit;  ///< Negative: no accounting.
        std::int64_t acquired;

        bool is_exhausted() const noexcept { return limit >= 0 && acquired >= limit; }
    };
    using LockedBudget = SharedRecord<Budget>::Locked;

    bool is_open(const LockedBudget& budget) const noexcept { return budget && !closing_; }
    void* take_block(Budget& budget, std::size_t size);
    void give_back(Budget& budget, void* block, std::size_t size) noexcept;
    void account(Budget& budget, std::int64_t change) noexcept;

    SharedRecord<Budget> budget_;

    // Guarded by the budget's lock.
    std::unordered_map<void*, std::size_t> blocks_;
    std::int64_t own_acquired_ = 0;
    std::int64_t reserved_ = 0;
    bool closing_ = false;
};

}  // namespace _kiv::_rt

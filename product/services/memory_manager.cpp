#include "product/services/memory_manager.h"

#include <cinttypes>
#include <cstdlib>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::_rt {
namespace {

using zelt::_rt::format_text;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::_rt::KivMemoryManager";

/// Bounds the wait when the process that would have woken us has died.
constexpr std::chrono::milliseconds kWaitStep{16};

SharedRecordKind budget_kind = {
    .source = kSource,
    .base_name = "/kiv_mem_man",
    .replaced = "A previous shared memory for memory manager was found and it was unlinked.",
    .failed = "Closing or unlinking share memory manager was failed. %s",
};

}  // namespace

KivMemoryManager::KivMemoryManager(std::uint32_t budget, ProcessRole role) : budget_(budget_kind) {
    budget_.setup(role, {.ref = 0, .limit = budget, .acquired = 0});
}

KivMemoryManager::~KivMemoryManager() {
    for (const auto& [block, size] : blocks_)
        std::free(block);
}

void* KivMemoryManager::allocate(std::size_t size) {
    const auto budget = budget_.lock();
    while (is_open(budget) && budget->is_exhausted())
        budget.wait_for(kWaitStep);
    return is_open(budget) ? take_block(*budget, size) : nullptr;
}

std::optional<void*> KivMemoryManager::try_allocate(std::size_t size) {
    const auto budget = budget_.lock();
    if (!is_open(budget))
        return nullptr;
    if (budget->is_exhausted())
        return std::nullopt;
    return take_block(*budget, size);
}

void KivMemoryManager::free(void* block) {
    const auto budget = budget_.lock();
    if (block == nullptr || !is_open(budget))
        return;
    const auto entry = blocks_.extract(block);
    if (!entry) {
        zelt_log_info(kSource, "The given allocated memory might be already released.");
        return;
    }
    give_back(*budget, block, entry.mapped());
    budget.notify_all();
}

bool KivMemoryManager::reserve(std::uint32_t size) {
    const auto budget = budget_.lock();
    if (budget && budget->limit >= 0 && reserved_ + size >= budget->limit)
        return false;
    reserved_ += size;
    return true;
}

void KivMemoryManager::unreserve(std::uint32_t size) {
    const auto budget = budget_.lock();
    if (!budget || budget->limit < 0)
        return;
    if (reserved_ < size)
        throw ZeltIllegalArgumentException(
            kSource,
            format_text("Size to release in memory manager is over the reserved one already (size=%u, reserved =%u).",
                        size, static_cast<std::uint32_t>(reserved_)));
    reserved_ -= size;
}

void KivMemoryManager::reset_acquisition() noexcept {
    try {
        print_state();
        if (const auto budget = budget_.lock()) {
            if (budget->ref > 1 && budget->acquired > 0)
                zelt_log_info(kSource,
                              "Reseting the acquisition for memory allocation that is inconsistent due to unexpected "
                              "crashes of kivd_session (ref=%u, %" PRId64 " => 0).",
                              budget->ref, budget->acquired);
            budget->acquired = 0;
            own_acquired_ = 0;
            budget.notify_all();
        }
        print_state();
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

void KivMemoryManager::teardown() {
    if (const auto budget = budget_.lock()) {
        closing_ = true;
        for (const auto& [block, size] : blocks_)
            give_back(*budget, block, size);
        blocks_.clear();
        budget.notify_all();
    }
    budget_.teardown();
}

void KivMemoryManager::print_state() const {
    if (const auto budget = budget_.lock())
        zelt_log_debug(kSource, "print_state ref=%u, %" PRId64 "(%" PRId64 ")/%" PRId64 ".", budget->ref,
                       budget->acquired, own_acquired_, budget->limit);
}

void* KivMemoryManager::take_block(Budget& budget, std::size_t size) {
    void* const block = std::malloc(size);
    if (block == nullptr)
        return nullptr;
    try {
        blocks_.emplace(block, size);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    account(budget, static_cast<std::int64_t>(size));
    return block;
}

void KivMemoryManager::give_back(Budget& budget, void* block, std::size_t size) noexcept {
    std::free(block);
    account(budget, -static_cast<std::int64_t>(size));
}

void KivMemoryManager::account(Budget& budget, std::int64_t change) noexcept {
    if (budget.limit < 0)
        return;
    budget.acquired += change;
    own_acquired_ += change;
}

}  // namespace _kiv::_rt

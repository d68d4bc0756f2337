/*
 * Keeps one process-wide set of live commands behind a single mutex. The static functions look up
 * the registry under that mutex, and aborting or stopping walks the set through a pointer to the
 * member function to call. Shutdown takes the registry out of its global pointer first, stops what
 * is left, and deletes it once the mutex is free again.
 */
#include "api/library/library_manager.h"

#include <memory>
#include <mutex>

#include "protocol/base/reason.h"

namespace kiv::_mod {
namespace {

using command::KivCommand;

constexpr char kSource[] = "kiv::_mod::KivLibraryManager";

std::mutex registry_mutex;
// Not a smart pointer: a process that exits without `shutdown` must not delete commands that others still own.
KivLibraryManager* registry = nullptr;

}  // namespace

KivLibraryManager::~KivLibraryManager() {
    // By now `registry` no longer points here, so a command that unregisters itself while being
    // deleted erases nothing and the loop's iterators stay valid.
    for (KivCommand* command : commands_)
        delete command;
}

void KivLibraryManager::create_instance() {
    const std::lock_guard lock(registry_mutex);
    // A repeated call keeps the existing registry with its commands.
    if (!registry)
        registry = zelt::_rt::translate_bad_alloc(kSource, [] { return new KivLibraryManager; });
}

void KivLibraryManager::destroy_instance() {
    // Deleted after the lock is released, since each command's destructor takes it.
    std::unique_ptr<KivLibraryManager> retired;
    // Locals die in reverse order, so this declaration must stay below `retired`.
    const std::lock_guard lock(registry_mutex);
    retired.reset(std::exchange(registry, nullptr));
    if (retired)
        retired->stop_all();
}

void KivLibraryManager::register_command(KivCommand& command) {
    const std::lock_guard lock(registry_mutex);
    if (!registry)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    registry->commands_.insert(&command);
}

void KivLibraryManager::unregister_command(KivCommand& command) noexcept {
    const std::lock_guard lock(registry_mutex);
    // Unlike registering, this accepts a missing registry, because shutdown deletes commands after
    // the pointer is null.
    if (registry)
        registry->commands_.erase(&command);
}

void KivLibraryManager::abort_all(Reason reason) {
    const std::lock_guard lock(registry_mutex);
    if (registry)
        registry->notify_all(&KivCommand::abort, reason);
}

void KivLibraryManager::notify_all(void (KivCommand::*notify)(Reason), Reason reason) {
    for (KivCommand* command : commands_) {
        try {
            (command->*notify)(reason);
        } catch (...) {
            zelt::_rt::report_current_exception(kSource);
        }
    }
}

void KivLibraryManager::stop_all() {
    notify_all(&KivCommand::stop, _kiv::reason::kLibraryShutDown);
}

}  // namespace kiv::_mod

/*
 * Keeps the process's list of serving end points and lets threads that accept connections find one
 * by its session identifier. A search takes the end point's shared lock under the registry's mutex
 * and returns it as a `HeldEndPoint`, whose release wakes the waiters. Unregistering needs the
 * exclusive lock, and so waits until those holds are gone. The list does not own its end points,
 * so each must be unregistered before it is destroyed.
 */
#include "protocol/session/secondary/registry.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "protocol/base/exception.h"
#include "protocol/session/session.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSource[] = "_kiv::proto::KivpSession";

constexpr std::chrono::seconds kLockTimeout{30};
/// An end point's locks can also be given back without the registry's knowing.
constexpr std::chrono::milliseconds kLongestPause{64};

// The list and the searches are used with `mutex` held.
struct Registry {
    RegisteredEndPoint* find(const KivpSessionIdentifier& identifier) const {
        const auto match = std::ranges::find_if(end_points, [&](const RegisteredEndPoint* end_point) {
            const KivpSessionIdentifier* const own = end_point->get_session_identifier();
            return own && *own == identifier;
        });
        return match != end_points.end() ? *match : nullptr;
    }

    // There are three outcomes: a held end point, `busy`, or neither when the identifier is
    // unknown. An empty `HeldEndPoint` does not run its release.
    EndPointSearch try_to_hold(const KivpSessionIdentifier& identifier) const {
        RegisteredEndPoint* const end_point = find(identifier);
        if (end_point && !end_point->servreg_trylock_shared())
            return {.busy = true};
        return {.found = HeldEndPoint(end_point)};
    }

    // `start` is the time of the first attempt, so the pauses add up against one timeout. The wait
    // gives up the mutex, without which no holder could release, and it can end with nothing
    // changed, so callers must try again.
    void wait_for_unlock(std::unique_lock<std::mutex>& lock, Clock::time_point start) {
        if (Clock::now() - start >= kLockTimeout)
            throw KivpException(kSource, reason::kRegistryLockTimeout);
        unlocked.wait_for(lock, kLongestPause);
    }

    std::mutex mutex;
    std::condition_variable unlocked;
    std::vector<RegisteredEndPoint*> end_points;
};

Registry& the_registry() {
    static Registry registry;
    return registry;
}

}  // namespace

void SharedLockRelease::operator()(RegisteredEndPoint* end_point) const noexcept {
    Registry& registry = the_registry();
    // The mutex is not recursive, so a `HeldEndPoint` must not be released by a thread that
    // already has it.
    try {
        // Under the mutex, since the end point may be destroyed as soon as it can be unregistered.
        const std::lock_guard lock(registry.mutex);
        end_point->servreg_unlock_shared();
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    registry.unlocked.notify_all();
}

void KivpSession::reg_ep(RegisteredEndPoint& end_point) {
    Registry& registry = the_registry();
    const std::lock_guard lock(registry.mutex);
    const KivpSessionIdentifier* const identifier = end_point.get_session_identifier();
    if (!identifier)
        return;
    if (registry.find(*identifier))
        throw KivpException(kSource, reason::kEndPointAlreadyRegistered);
    registry.end_points.push_back(&end_point);
    zelt_log_debug(kSource, "reg_ep done (ep=%p).", static_cast<void*>(&end_point));
}

void KivpSession::unreg_ep(RegisteredEndPoint& end_point) {
    Registry& registry = the_registry();
    std::unique_lock lock(registry.mutex);
    const KivpSessionIdentifier* const identifier = end_point.get_session_identifier();
    if (!identifier)
        return;
    // Catches an identifier that is not registered as well as one that belongs to another end
    // point.
    if (registry.find(*identifier) != &end_point)
        throw KivpException(kSource, reason::kUnknownEndPoint);

    // New shared holds can still be taken during the wait, as the end point stays listed. After a
    // timeout it remains registered.
    if (const Clock::time_point start = Clock::now(); !end_point.servreg_trylock_ex()) {
        zelt_log_info(kSource, "Retrying lockEx ...");
        do
            registry.wait_for_unlock(lock, start);
        while (!end_point.servreg_trylock_ex());
    }
    zelt_log_debug(kSource, "unreg_ep done (ep=%p).", static_cast<void*>(&end_point));
    // The mutex is held from gaining the exclusive lock until after the removal, so no search can
    // pick the end point up in between.
    std::erase(registry.end_points, &end_point);
    end_point.servreg_unlock_ex();
}

EndPointSearch KivpSession::find_ep(const KivpSessionIdentifier& identifier) {
    Registry& registry = the_registry();
    const std::lock_guard lock(registry.mutex);
    return registry.try_to_hold(identifier);
}

HeldEndPoint KivpSession::acquire_ep(const KivpSessionIdentifier& identifier) {
    Registry& registry = the_registry();
    std::unique_lock lock(registry.mutex);
    // Each pass searches afresh, because the end point may have been unregistered and destroyed
    // during the pause. The result is then empty rather than a timeout.
    for (const Clock::time_point start = Clock::now();; registry.wait_for_unlock(lock, start)) {
        if (EndPointSearch search = registry.try_to_hold(identifier); !search.busy)
            return std::move(search.found);
    }
}

}  // namespace _kiv::proto

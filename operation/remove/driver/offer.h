#pragma once

#include <span>

#include "operation/driver/manager.h"

namespace _kiv::driver::remove {

/// Repeats an offer to the adapter until it is taken, with `wait_for_room` between the tries. Throws `KivdException`,
/// marked as aborted, when the operation ends first. For the runners: the session's threads are what makes room.
template <class Offer, class Wait>
void offer_until_taken(zelt::_rt::Origin origin, const KivdManager& manager, Offer offer, Wait wait_for_room) {
    while (!offer()) {
        if (manager.is_aborted() || !manager.is_loaded())
            throw KivdException(origin, KivdException::Aborted{});
        wait_for_room();
    }
}

/// The same for a run of items, of which `offer` takes as many as there is room for, in order, and answers how many.
template <class Item, class Offer, class Wait>
void offer_until_taken(zelt::_rt::Origin origin, const KivdManager& manager, std::span<const Item> items, Offer offer,
                       Wait wait_for_room) {
    offer_until_taken(
        origin, manager,
        [&] {
            items = items.subspan(offer(items));
            return items.empty();
        },
        wait_for_room);
}

}  // namespace _kiv::driver::remove

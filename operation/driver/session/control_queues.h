#pragma once

// What an adapter has for the session beside the operation's own messages. Any thread may use these queues; an offer
// answers false when 1024 items are waiting.

#include <memory>

#include "protocol/messages/session/signal.h"
#include "protocol/session/evt/event.h"
#include "runtime/core/bounded_queue.h"

namespace _kiv::driver::_session::q {

inline constexpr std::size_t kControlQueueCapacity = 1024;

class KivdSignalMessageQueue : public zelt::BoundedQueue<proto::msg::MessageRef<>> {
public:
    KivdSignalMessageQueue() : BoundedQueue({.count = kControlQueueCapacity}) {}

    bool offer_signal(proto::Reason reason) {
        return offer(proto::msg::KivpSignalMessage::create(reason, proto::msg::MessageLevel::kOperation));
    }
};

class KivdEventQueue : public zelt::BoundedQueue<std::unique_ptr<proto::evt::KivpEvent>> {
public:
    using UnitSizeType = proto::evt::UnitSizeType;

    KivdEventQueue() : BoundedQueue({.count = kControlQueueCapacity}) {}

    bool offer_unit_size_setup_event(std::uint32_t minimum, std::uint32_t maximum, UnitSizeType type) {
        return offer(std::make_unique<proto::evt::KivpTxUnitSizeSetupEvent>(minimum, maximum, type));
    }
    bool offer_unit_size_event(std::uint32_t size, UnitSizeType type) {
        return offer(std::make_unique<proto::evt::KivpTxUnitSizeEvent>(proto::evt::Direction::kToSession, size, type));
    }
    bool offer_pause_event(bool pause) {
        return offer(std::make_unique<proto::evt::KivpPauseEvent>(proto::evt::Direction::kToSession, pause));
    }
};

}  // namespace _kiv::driver::_session::q

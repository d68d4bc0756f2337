#pragma once

// What a running session and its operations tell each other beside the messages. These never reach the peer.

#include <cstdint>

#include "runtime/core/bytes.h"
#include "runtime/core/secret.h"
#include "transport/throughput_based_optimizer.h"

namespace _kiv::proto::evt {

using transport::UnitSizeType;

enum class Direction : std::uint8_t { kNone, kToSession, kToOperation };
enum class EventId : std::uint16_t { kNone, kTxUnitSize, kTxUnitSizeSetup, kKeyExchange, kPause };

/// A value. Its id names its class.
class KivpEvent {
public:
    KivpEvent() = default;
    KivpEvent(EventId id, Direction direction) noexcept : direction_(direction), id_(id) {}
    KivpEvent(const KivpEvent&) = default;
    KivpEvent& operator=(const KivpEvent&) = default;
    virtual ~KivpEvent() = default;

    /// The operation that the event goes or returns to.
    std::uint16_t get_operation_sequence() const noexcept { return operation_sequence_; }
    void set_operation_sequence(std::uint16_t sequence) noexcept { operation_sequence_ = sequence; }
    Direction get_direction() const noexcept { return direction_; }
    EventId get_id() const noexcept { return id_; }

private:
    std::uint16_t operation_sequence_ = 0;
    Direction direction_ = Direction::kNone;
    EventId id_ = EventId::kNone;
};

/// To the session: the size that an operation now sends in. To an operation: the size that it should send in.
class KivpTxUnitSizeEvent final : public KivpEvent {
public:
    static constexpr EventId kId = EventId::kTxUnitSize;

    KivpTxUnitSizeEvent() = default;
    KivpTxUnitSizeEvent(Direction direction, std::uint32_t size, UnitSizeType type) noexcept
        : KivpEvent(kId, direction), type_(type), size_(size) {}

    UnitSizeType get_type() const noexcept { return type_; }
    std::uint32_t get_size() const noexcept { return size_; }
    void set(std::uint32_t size, UnitSizeType type) noexcept {
        size_ = size;
        type_ = type;
    }

private:
    UnitSizeType type_{};
    std::uint32_t size_ = 0;
};

/// The range from which the session may choose a unit size.
class KivpTxUnitSizeSetupEvent final : public KivpEvent {
public:
    static constexpr EventId kId = EventId::kTxUnitSizeSetup;

    KivpTxUnitSizeSetupEvent() = default;
    KivpTxUnitSizeSetupEvent(std::uint32_t minimum, std::uint32_t maximum, UnitSizeType type) noexcept
        : KivpEvent(kId, Direction::kToSession), type_(type), minimum_(minimum), maximum_(maximum) {}

    UnitSizeType get_type() const noexcept { return type_; }
    std::uint32_t get_minimum() const noexcept { return minimum_; }
    std::uint32_t get_maximum() const noexcept { return maximum_; }
    void set(std::uint32_t minimum, std::uint32_t maximum, UnitSizeType type) noexcept {
        minimum_ = minimum;
        maximum_ = maximum;
        type_ = type;
    }

private:
    UnitSizeType type_{};
    std::uint32_t minimum_ = 0;
    std::uint32_t maximum_ = 0;
};

/// Key material. The session has no use for it once it runs.
class KivpKeyExchangeEvent final : public KivpEvent {
public:
    static constexpr EventId kId = EventId::kKeyExchange;

    KivpKeyExchangeEvent() = default;
    KivpKeyExchangeEvent(Direction direction, zelt::ByteView data)
        : KivpEvent(kId, direction), data_(zelt::secret_copy_of(data)) {}

    zelt::ByteView get_data() const noexcept { return data_; }

private:
    zelt::SecretBytes data_;
};

/// Pauses the session, or ends that pause.
class KivpPauseEvent final : public KivpEvent {
public:
    static constexpr EventId kId = EventId::kPause;

    KivpPauseEvent() = default;
    KivpPauseEvent(Direction direction, bool pause) noexcept : KivpEvent(kId, direction), pause_(pause) {}

    bool is_pause() const noexcept { return pause_; }
    void set_pause(bool pause) noexcept { pause_ = pause; }

private:
    bool pause_ = false;
};

}  // namespace _kiv::proto::evt

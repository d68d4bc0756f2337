#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "protocol/base/reason.h"

namespace _kiv::proto {

/// How the exchange of the operation's information has ended.
enum class NegotiationOutcome : std::uint8_t { kPending, kAvailable, kRefused };

/// An abort either sends its reason and the end of the operation's messages first, or needs no signal at all.
enum class AbortPhase : std::uint8_t {
    kNone,
    /// Requested: its signals wait to be sent.
    kSignalling,
    /// Requested, and its signals have been sent.
    kSignalled,
    /// Complete without a signal.
    kRecorded,
};

/// Our FIN request. The peer's answer to it has a flag of its own: it may come before our sender has noted that the
/// request went out.
enum class OwnFin : std::uint8_t { kNone, kQueued, kSent };

/// The peer's FIN request and our answer to it.
enum class PeerFin : std::uint8_t { kNone, kReceived, kAnswerQueued, kAnswerSent };

/// One consistent reading of an operation's protocol state, packed into one word so that it changes all at once.
/// Each transition gives the state after it, the same state when it has happened already, or nothing when the
/// protocol does not allow it from here; only these transitions make a state, so no other combination exists.
class OperationState {
public:
    constexpr OperationState() noexcept = default;
    /// An operation that has no information to exchange is born negotiated.
    static constexpr OperationState born(bool negotiated) noexcept {
        return negotiated ? OperationState().with<NegotiationField>(NegotiationOutcome::kAvailable) : OperationState();
    }

    constexpr NegotiationOutcome negotiation() const noexcept { return get<NegotiationField>(); }
    constexpr Reason negotiation_reason() const noexcept { return get<NegotiationReasonField>(); }
    constexpr AbortPhase abort_phase() const noexcept { return get<AbortPhaseField>(); }
    /// The reason of the first abort.
    constexpr Reason abort_reason() const noexcept { return get<AbortReasonField>(); }
    constexpr OwnFin own_fin() const noexcept { return get<OwnFinField>(); }
    constexpr PeerFin peer_fin() const noexcept { return get<PeerFinField>(); }

    constexpr bool is_negotiated() const noexcept { return negotiation() != NegotiationOutcome::kPending; }
    constexpr bool is_op_info_available() const noexcept { return negotiation() == NegotiationOutcome::kAvailable; }
    constexpr bool is_passive() const noexcept { return get<PassiveField>(); }
    constexpr bool is_started() const noexcept { return get<StartedField>(); }
    constexpr bool is_fin_req_queued() const noexcept { return own_fin() != OwnFin::kNone; }
    constexpr bool is_fin_req_sent() const noexcept { return own_fin() == OwnFin::kSent; }
    constexpr bool is_fin_resp_received() const noexcept { return get<FinRespReceivedField>(); }
    constexpr bool is_fin_req_received() const noexcept { return peer_fin() != PeerFin::kNone; }
    constexpr bool is_fin_resp_queued() const noexcept {
        return peer_fin() == PeerFin::kAnswerQueued || peer_fin() == PeerFin::kAnswerSent;
    }
    constexpr bool is_fin_resp_sent() const noexcept { return peer_fin() == PeerFin::kAnswerSent; }
    constexpr bool is_fin_completed() const noexcept {
        return is_fin_req_sent() && is_fin_resp_received() && is_fin_resp_sent();
    }
    constexpr bool is_abort_requested() const noexcept {
        return abort_phase() == AbortPhase::kSignalling || abort_phase() == AbortPhase::kSignalled;
    }
    /// Complete on the wire.
    constexpr bool is_abort_signalled() const noexcept {
        return abort_phase() == AbortPhase::kSignalled || abort_phase() == AbortPhase::kRecorded;
    }
    constexpr bool is_aborted() const noexcept { return abort_phase() != AbortPhase::kNone; }

    // The transitions. A step that the peer causes may come twice, and the second one changes nothing; a step of our
    // own comes once, after the one before it.
    /// The exchange of the operation's information ends once.
    constexpr std::optional<OperationState> negotiate(bool available, Reason reason) const noexcept {
        if (is_negotiated())
            return std::nullopt;
        return with<NegotiationField>(available ? NegotiationOutcome::kAvailable : NegotiationOutcome::kRefused)
            .with<NegotiationReasonField>(reason);
    }
    constexpr std::optional<OperationState> set_passive(bool passive) const noexcept {
        return with<PassiveField>(passive);
    }
    /// Repeated on every round that finds the driver.
    constexpr std::optional<OperationState> start() const noexcept { return with<StartedField>(true); }

    constexpr std::optional<OperationState> queue_fin_req() const noexcept {
        return step<OwnFinField>(OwnFin::kNone, OwnFin::kQueued);
    }
    constexpr std::optional<OperationState> send_fin_req() const noexcept {
        return step<OwnFinField>(OwnFin::kQueued, OwnFin::kSent);
    }
    constexpr std::optional<OperationState> receive_fin_resp() const noexcept {
        return with<FinRespReceivedField>(true);
    }
    constexpr std::optional<OperationState> receive_fin_req() const noexcept {
        return is_fin_req_received() ? *this : with<PeerFinField>(PeerFin::kReceived);
    }
    constexpr std::optional<OperationState> queue_fin_resp() const noexcept {
        return step<PeerFinField>(PeerFin::kReceived, PeerFin::kAnswerQueued);
    }
    constexpr std::optional<OperationState> send_fin_resp() const noexcept {
        return step<PeerFinField>(PeerFin::kAnswerQueued, PeerFin::kAnswerSent);
    }

    /// The first abort keeps its reason; a later one changes nothing.
    constexpr std::optional<OperationState> request_abort(Reason reason) const noexcept {
        return begin_abort(AbortPhase::kSignalling, reason);
    }
    constexpr std::optional<OperationState> record_abort(Reason reason) const noexcept {
        return begin_abort(AbortPhase::kRecorded, reason);
    }
    /// The end of the operation's messages has been sent; again after a second request has sent its signals too.
    constexpr std::optional<OperationState> finish_abort_signals() const noexcept {
        if (!is_abort_requested())
            return std::nullopt;
        return with<AbortPhaseField>(AbortPhase::kSignalled);
    }

    constexpr bool operator==(const OperationState&) const noexcept = default;

private:
    template <class Value, unsigned kShift, unsigned kWidth>
    struct Field {
        using Type = Value;
        static constexpr std::uint64_t kMask = ((std::uint64_t{1} << kWidth) - 1) << kShift;
        static constexpr unsigned kOffset = kShift;
    };
    using NegotiationReasonField = Field<Reason, 0, 16>;
    using AbortReasonField = Field<Reason, 16, 16>;
    using NegotiationField = Field<NegotiationOutcome, 32, 2>;
    using AbortPhaseField = Field<AbortPhase, 34, 2>;
    using OwnFinField = Field<OwnFin, 36, 2>;
    using PeerFinField = Field<PeerFin, 38, 2>;
    using FinRespReceivedField = Field<bool, 40, 1>;
    using PassiveField = Field<bool, 41, 1>;
    using StartedField = Field<bool, 42, 1>;

    constexpr explicit OperationState(std::uint64_t bits) noexcept : bits_(bits) {}

    template <class F>
    constexpr typename F::Type get() const noexcept {
        return static_cast<typename F::Type>((bits_ & F::kMask) >> F::kOffset);
    }
    template <class F>
    constexpr OperationState with(typename F::Type value) const noexcept {
        return OperationState((bits_ & ~F::kMask) | ((static_cast<std::uint64_t>(value) << F::kOffset) & F::kMask));
    }
    template <class F>
    constexpr std::optional<OperationState> step(typename F::Type from, typename F::Type to) const noexcept {
        if (get<F>() != from)
            return std::nullopt;
        return with<F>(to);
    }
    constexpr std::optional<OperationState> begin_abort(AbortPhase phase, Reason reason) const noexcept {
        if (is_aborted())
            return *this;
        return with<AbortPhaseField>(phase).with<AbortReasonField>(reason);
    }

    std::uint64_t bits_ = 0;
};

/// A transition that needs nothing but the state.
using OperationStep = std::optional<OperationState> (OperationState::*)() const noexcept;

/// The protocol state of one operation, which the session's threads read and change side by side. Every change is
/// one compare-and-swap from the state that its transition saw, so a reader never sees half of one.
class SharedOperationState {
public:
    struct Change {
        OperationState before;
        OperationState after;

        bool is_change() const noexcept { return before != after; }
    };

    explicit SharedOperationState(OperationState initial) noexcept : state_(initial) {}

    OperationState load() const noexcept { return state_.load(); }

    /// Applies `transition` (a state to the optional one after it) to the current state. Nothing when it refuses the
    /// state it sees, which then stays.
    template <class Transition>
    std::optional<Change> apply(Transition transition) noexcept {
        OperationState before = state_.load();
        for (;;) {
            const std::optional<OperationState> after = transition(before);
            if (!after)
                return std::nullopt;
            if (*after == before || state_.compare_exchange_weak(before, *after))
                return Change{before, *after};
        }
    }

private:
    static_assert(std::atomic<OperationState>::is_always_lock_free);
    std::atomic<OperationState> state_;
};

}  // namespace _kiv::proto

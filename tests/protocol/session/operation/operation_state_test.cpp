#include "protocol/session/operation/operation_state.h"

#include <algorithm>
#include <array>
#include <latch>
#include <thread>

#include <gmock/gmock.h>

#include "protocol/messages/session/request.h"
#include "tests/protocol/session/operation/fakes.h"
#include "tests/support/captured_log.h"

namespace _kiv::proto {
namespace {

/// The six steps of the FIN exchange, and the one that each must follow (itself for none).
struct FinStep {
    const char* name;
    OperationStep step;
    int after;
};
constexpr std::array<FinStep, 6> kFinSteps{{
    {"queue_fin_req", &OperationState::queue_fin_req, 0},
    {"send_fin_req", &OperationState::send_fin_req, 0},
    {"receive_fin_resp", &OperationState::receive_fin_resp, 2},
    {"receive_fin_req", &OperationState::receive_fin_req, 3},
    {"queue_fin_resp", &OperationState::queue_fin_resp, 3},
    {"send_fin_resp", &OperationState::send_fin_resp, 4},
}};

std::optional<OperationState> take(const OperationState& state, OperationStep step) {
    return (state.*step)();
}

/// A state whose other parts the FIN exchange must leave alone.
OperationState negotiated_and_aborted() {
    return OperationState::born(false)
        .negotiate(false, reason::kNegotiationFailed)
        ->request_abort(reason::kPermissionDenied)
        ->start()
        ->set_passive(true)
        .value();
}

TEST(OperationState, FinStepsRunInEveryOrderThatKeepsEachAfterTheOneItAnswers) {
    std::array<int, kFinSteps.size()> order{0, 1, 2, 3, 4, 5};
    int legal = 0;
    do {
        std::array<bool, kFinSteps.size()> done{};
        OperationState state = negotiated_and_aborted();
        bool refused = false;
        for (std::size_t at = 0; at < order.size() && !refused; ++at) {
            const FinStep& fin = kFinSteps[order[at]];
            const bool allowed = fin.after == order[at] || done[fin.after];
            const std::optional<OperationState> next = take(state, fin.step);
            ASSERT_EQ(next.has_value(), allowed) << fin.name << " as step " << at;
            EXPECT_FALSE(state.is_fin_completed()) << fin.name;
            refused = !allowed;
            if (allowed)
                state = *next;
            done[order[at]] = true;
        }
        if (refused)
            continue;
        ++legal;
        EXPECT_TRUE(state.is_fin_completed());
        EXPECT_EQ(state.own_fin(), OwnFin::kSent);
        EXPECT_EQ(state.peer_fin(), PeerFin::kAnswerSent);
        EXPECT_EQ(state.negotiation(), NegotiationOutcome::kRefused);
        EXPECT_EQ(state.negotiation_reason(), reason::kNegotiationFailed);
        EXPECT_EQ(state.abort_phase(), AbortPhase::kSignalling);
        EXPECT_EQ(state.abort_reason(), reason::kPermissionDenied);
        EXPECT_TRUE(state.is_started() && state.is_passive());
    } while (std::ranges::next_permutation(order).found);
    // Two chains of two and three steps, and one step that may come anywhere: 6! / (2! * 3!).
    EXPECT_EQ(legal, 60);
}

TEST(OperationState, ThePeersStepsMayComeTwiceAndOursOnlyOnce) {
    OperationState state;
    for (const OperationStep step : {&OperationState::receive_fin_req, &OperationState::receive_fin_resp})
        state = take(state, step).value();
    EXPECT_EQ(take(state, &OperationState::receive_fin_req), state);
    EXPECT_EQ(take(state, &OperationState::receive_fin_resp), state);

    for (const OperationStep step : {&OperationState::queue_fin_req, &OperationState::send_fin_req,
                                     &OperationState::queue_fin_resp, &OperationState::send_fin_resp}) {
        state = take(state, step).value();
        EXPECT_EQ(take(state, step), std::nullopt);
    }
    EXPECT_EQ(take(state, &OperationState::receive_fin_req), state);
    EXPECT_TRUE(state.is_fin_completed());
}

TEST(OperationState, TheNegotiationEndsOnce) {
    const OperationState pending = OperationState::born(false);
    EXPECT_FALSE(pending.is_negotiated() || pending.is_op_info_available());
    const OperationState born = OperationState::born(true);
    EXPECT_TRUE(born.is_negotiated() && born.is_op_info_available());
    EXPECT_EQ(born.negotiate(false, reason::kNegotiationFailed), std::nullopt);

    const OperationState refused = pending.negotiate(false, reason::kFileNotFound).value();
    EXPECT_TRUE(refused.is_negotiated());
    EXPECT_FALSE(refused.is_op_info_available());
    EXPECT_EQ(refused.negotiation_reason(), reason::kFileNotFound);
    EXPECT_EQ(refused.negotiate(true, reason::kNone), std::nullopt);
    EXPECT_TRUE(pending.negotiate(true, reason::kNone)->is_op_info_available());
}

TEST(OperationState, TheFirstAbortKeepsItsReasonAndItsKind) {
    struct Case {
        bool signalled_first;
        AbortPhase phase;
        bool requested;
        bool complete;
    };
    for (const Case& abort :
         {Case{false, AbortPhase::kSignalling, true, false}, Case{true, AbortPhase::kRecorded, false, true}}) {
        const auto begin = [&](const OperationState& state, bool signalled, Reason reason) {
            return signalled ? state.record_abort(reason) : state.request_abort(reason);
        };
        const OperationState first = begin({}, abort.signalled_first, reason::kPermissionDenied).value();
        EXPECT_EQ(first.abort_phase(), abort.phase);
        EXPECT_EQ(first.is_abort_requested(), abort.requested);
        EXPECT_EQ(first.is_abort_signalled(), abort.complete);
        for (const bool signalled : {false, true})
            EXPECT_EQ(begin(first, signalled, reason::kInternalError), first);
        EXPECT_EQ(first.abort_reason(), reason::kPermissionDenied);
    }

    EXPECT_EQ(OperationState().finish_abort_signals(), std::nullopt);
    EXPECT_EQ(OperationState().record_abort(reason::kNone)->finish_abort_signals(), std::nullopt);
    const OperationState sent = OperationState().request_abort(reason::kEndPointFailed)->finish_abort_signals().value();
    EXPECT_TRUE(sent.is_abort_requested() && sent.is_abort_signalled());
    // A second request after both signals were taken sends them again.
    EXPECT_EQ(sent.finish_abort_signals(), sent);
}

TEST(OperationState, ChangesFromTwoThreadsAllLandAndOnlyOneAbortWins) {
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        SharedOperationState shared(OperationState::born(true));
        std::latch start(2);
        /// True when this thread's abort was the first.
        const auto run = [&](std::initializer_list<OperationStep> steps, bool signalled, Reason reason) {
            start.arrive_and_wait();
            for (const OperationStep step : steps)
                EXPECT_TRUE(shared.apply([&](const OperationState& state) { return take(state, step); }));
            return shared
                .apply([&](const OperationState& state) {
                    return signalled ? state.record_abort(reason) : state.request_abort(reason);
                })
                ->is_change();
        };
        bool receiver_won = false;
        std::thread receiver([&] {
            receiver_won = run({&OperationState::receive_fin_req, &OperationState::receive_fin_resp}, true,
                               reason::kTransportFailed);
        });
        const bool sender_won =
            run({&OperationState::queue_fin_req, &OperationState::start, &OperationState::send_fin_req}, false,
                reason::kApplicationAborted);
        receiver.join();

        const OperationState state = shared.load();
        ASSERT_TRUE(state.is_fin_req_sent() && state.is_fin_req_received() && state.is_fin_resp_received() &&
                    state.is_started() && state.is_op_info_available())
            << round;
        ASSERT_NE(sender_won, receiver_won) << round;
        ASSERT_EQ(state.abort_phase(), sender_won ? AbortPhase::kSignalling : AbortPhase::kRecorded);
        ASSERT_EQ(state.abort_reason(), sender_won ? reason::kApplicationAborted : reason::kTransportFailed);
    }
}

TEST(OperationState, AHandlerRefusesAStepOutOfOrderAsItsOwnFault) {
    test::FakeOperationHost host;
    test::Silent<KivpSessionOperationHandler> handler({.opseq = 4, .optype = 2, .negotiated = true},
                                                      {.properties = &host.properties});
    auto request = msg::KivpRequestMessage::create(msg::MessageLevel::kSession);
    request->set_operation_sequence(4);

    const test::CapturedLog log;
    EXPECT_THROW(handler.mark_fin_req_sent(*request), zelt::_rt::ZeltIllegalStateException);
    EXPECT_THAT(log.text(), testing::HasSubstr("Internal error."));
    EXPECT_FALSE(handler.is_fin_req_sent() || handler.is_fin_req_queued());

    handler.mark_fin_req_queued(*request);
    handler.mark_fin_req_sent(*request);
    EXPECT_TRUE(handler.is_fin_req_sent());
}

}  // namespace
}  // namespace _kiv::proto

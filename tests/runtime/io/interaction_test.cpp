/*
 * Checks that `handle_as` gives a handler its own type of event only, and passes on its own type
 * of response only. Handling moves `answer` out, so a step that expects a response sets it first.
 */
#include "runtime/io/interaction.h"

#include <gtest/gtest.h>

namespace zelt::util::interaction {
namespace {

struct Yes : ZeltConfirmationEventResponse {
    bool is_confirmed() const override { return true; }
};

struct Confirmer : ZeltInteractiveEventHandler {
    std::unique_ptr<ZeltInteractiveEventResponse> handle(const ZeltInteractiveEvent& event) override {
        return handle_as<ZeltConfirmationEvent, ZeltConfirmationEventResponse>(
            "Confirmer", event, [this](const ZeltConfirmationEvent&) { return std::move(answer); });
    }

    std::unique_ptr<ZeltInteractiveEventResponse> answer;
};

TEST(InteractionHandler, PassesOnlyItsOwnKindOfEventAndResponse) {
    Confirmer handler;
    EXPECT_FALSE(handler.handle(ZeltConfirmationEvent()));

    handler.answer = std::make_unique<Yes>();
    // The wrong event is refused before the lambda runs, so `answer` is still there for the next
    // call.
    EXPECT_THROW(handler.handle(ZeltInputEvent()), _rt::ZeltIllegalArgumentException);
    EXPECT_TRUE(handler.handle(ZeltConfirmationEvent()));

    handler.answer = std::make_unique<ZeltInteractiveEventResponse>();
    EXPECT_THROW(handler.handle(ZeltConfirmationEvent()), ZeltInteractionException);
}

}  // namespace
}  // namespace zelt::util::interaction

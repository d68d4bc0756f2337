#include "operation/remove/interaction/confirmation.h"

#include "runtime/core/printable.h"
#include "runtime/core/std/terminal.h"
#include "runtime/core/strings.h"

namespace _kiv::driver::remove::interaction {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::interaction::KivdrRemoveConfirmationEventHandler";

constexpr std::size_t kMaxAnswerLength = 99;

std::string action_of(const KivdrRemoveConfirmationEvent& event) {
    if (event.is_entering_directory())
        return event.is_write_protected() ? "Enter into write-protected direcotry to remove : "
                                          : "Enter into direcotry to remove : ";
    if (event.is_leaving_directory())
        return "Remove directory : ";
    return std::string(event.is_write_protected() ? "Remove write-protected " : "Remove ") +
           (event.is_directory() ? "directory : " : "file : ");
}

}  // namespace

auto KivdrRemoveConfirmationEventHandler::handle(const zelt::util::interaction::ZeltInteractiveEvent& event)
    -> Response {
    return handle_as<KivdrRemoveConfirmationEvent, KivdrRemoveConfirmationEventResponse>(
        kSource, event, [this](const auto& question) { return handle_confirmation(question); });
}

KivdrRemoveConfirmationEventDefaultHandler& KivdrRemoveConfirmationEventDefaultHandler::get_instance() {
    static KivdrRemoveConfirmationEventDefaultHandler instance;
    return instance;
}

auto KivdrRemoveConfirmationEventDefaultHandler::handle_confirmation(const KivdrRemoveConfirmationEvent& event)
    -> Response {
    // Standard output is not locked while the user thinks: a thread that logs to the console would stall with the
    // logger's lock held, and so would the abort that is to end this question.
    const auto cancelled = [&] { return event.is_cancelled(); };
    if (!zelt_show_question(action_of(event) + printable_on_terminal(event.get_path()) + " ? [yes/no] ", cancelled))
        return KivdrRemoveConfirmationEventResponse::create(false);

    const auto answer = zelt_read_answer(kMaxAnswerLength, cancelled);
    return KivdrRemoveConfirmationEventResponse::create(answer &&
                                                        zelt::_rt::starts_with_ignore_case(answer->view(), "y"));
}

}  // namespace _kiv::driver::remove::interaction

/*
 * Carries a remove session for the side whose files are in question. Questions and results are
 * bundled by two queues, confirmations_ and notifications_, which are filled by the offer methods
 * and emptied by the flushes. In the other direction an incoming message is cast to its class,
 * tested, and broken up into calls of the InitiatorHandler. Malformed answers end in a
 * KivpException before the handler hears of them.
 */
#include "operation/remove/session/session_initiator.h"

#include <algorithm>
#include <typeinfo>

#include "protocol/base/exception.h"
#include "protocol/messages/file/file_response.h"

namespace _kiv::driver::remove::session {
namespace {

using proto::msg::KivpFileResponseMessage;
using proto::msg::KivpMultipleFileResponseMessage;
using proto::msg::KivpRequestMessage;
using proto::msg::KivpSingleFileResponseMessage;
using proto::msg::message_cast;
using proto::msg::MessageKind;

constexpr char kSource[] = "_kiv::driver::remove::session::KivdrSessionInitiator";

// At least one of the two flags must be set; report_answers throws for an answer with neither.
// Both at once pass here and are settled by report_answer.
template <class Answer>
bool says_yes_or_no(const Answer& answer) {
    return answer.has_file_response_flags(KivpFileResponseMessage::kFailed) ||
           answer.has_file_response_flags(KivpFileResponseMessage::kSucceeded);
}

/// An answer that says both is a refusal.
template <class Answer>
void report_answer(const Answer& answer, FileId file_id, Reason error, InitiatorHandler& handler) {
    // kFailed alone decides, which is enough because says_yes_or_no has already been asked. An
    // error code that comes with an acceptance is dropped for kNone.
    const bool refused = answer.has_file_response_flags(KivpFileResponseMessage::kFailed);
    handler.on_file_response(file_id, !refused, refused, refused ? error : reason::kNone);
}

}  // namespace

KivdrSessionInitiator::KivdrSessionInitiator(Options options)
    : RemoveSessionAdapter(kSource, options, MessageKind::kFileResponse) {
    // The queues are members of this class and not yet constructed while the base class is, so
    // they are handed over in the body.
    set_queues(requests_, MessageKind::kFileRequest, {&notifications_, &confirmations_});
}

std::size_t KivdrSessionInitiator::offer_file_requests(std::span<const FileOffer> offers) {
    Driver& converter = get_converter();
    return offer_each(offers, [&](const FileOffer& offer) {
        return confirmations_.offer_file(*offer.file, offer.reason, converter);
    });
}

std::size_t KivdrSessionInitiator::offer_file_notifications(std::span<const FileOffer> offers) {
    return offer_each(offers,
                      [&](const FileOffer& offer) { return notifications_.offer_file(*offer.file, offer.reason); });
}

// Both queues are flushed before the wait, so that it does not begin while entries are still held
// back for bundling. Without wait the loop's condition stops at its first operand and nothing
// blocks.
void KivdrSessionInitiator::end_streams(bool wait) {
    flush_file_requests();
    flush_file_notifications();
    while (wait && !wait_until_files_taken()) {
    }
}

void KivdrSessionInitiator::event_received(const proto::evt::KivpEvent& event) {
    const auto* unit = dynamic_cast<const proto::evt::KivpTxUnitSizeEvent*>(&event);
    // The cast gives null for other kinds of event, so that test has to come first. Sizes for the
    // other direction or another unit are ignored.
    if (unit && unit->get_direction() == proto::evt::Direction::kToOperation && unit->get_type() == kUnit)
        wait_for_driver().notify_block_size(unit->get_size());
}

// The end is announced only when report_answers returns; for a malformed message the exception
// skips it.
void KivdrSessionInitiator::receive_file_message(Message& message, InitiatorHandler& handler) {
    report_answers(message, handler);
    handler.on_file_message_end();
}

void KivdrSessionInitiator::report_answers(Message& message, InitiatorHandler& handler) {
    // Both classes are final, so that their identities tell them apart with no search through the hierarchy.
    if (typeid(message) == typeid(KivpSingleFileResponseMessage)) {
        const auto& single = message_cast<KivpSingleFileResponseMessage>(message);
        if (!says_yes_or_no(single))
            throw proto::KivpException(kSource);
        report_answer(single, single.get_file_index(), single.get_error_code(), handler);
        return;
    }
    // The driver works through the answers once the message has ended, so one that says nothing refuses them all.
    const auto& answers = message_cast<KivpMultipleFileResponseMessage>(message);
    // The whole list is tested before the first report: if the third of three answers has neither
    // flag, the handler is not told of the first two either.
    if (!std::ranges::all_of(answers, [](const auto& answer) { return says_yes_or_no(answer); }))
        throw proto::KivpException(kSource);
    for (const auto& answer : answers)
        report_answer(answer, answer.get_file_indicator_file_index(), answer.get_error_error_code(), handler);
}

void KivdrSessionInitiator::receive_request(Message& message, InitiatorHandler& handler) {
    const auto& request = message_cast<KivpRequestMessage>(message);
    // Targets are added before the list is closed, and both happen before the base class handles
    // the rest of the same message. Changing the order would close the list ahead of its last
    // targets.
    for (std::size_t i = 0; i < request.get_destination_list_paths_count(); ++i)
        handler.add_target(get_converter().from_transfer_string(request.get_destination_list_path(i)));
    if (request.has_destination_list_flags(KivpRequestMessage::kLastTargets))
        handler.close_targets();
    RemoveSessionAdapter::receive_request(message, handler);
}

}  // namespace _kiv::driver::remove::session

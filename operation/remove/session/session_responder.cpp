#include "operation/remove/session/session_responder.h"

#include "protocol/base/exception.h"
#include "protocol/messages/session/request.h"
#include "runtime/core/scope_exit.h"

namespace _kiv::driver::remove::session {
namespace {

using proto::msg::KivpMultipleFileRequestMessage;
using proto::msg::KivpSingleFileRequestMessage;
using proto::msg::MessageKind;

constexpr char kSource[] = "_kiv::driver::remove::session::KivdrSessionResponder";

}  // namespace

KivdrSessionResponder::KivdrSessionResponder(Options options)
    : RemoveSessionAdapter(kSource, options, MessageKind::kFileRequest) {
    set_queues(requests_, MessageKind::kFileResponse, {&responses_});
}

std::size_t KivdrSessionResponder::offer_file_responses(std::span<const FileAnswer> answers) {
    return offer_each(
        answers, [&](const FileAnswer& answer) { return responses_.create_resp_msg(answer.file_id, answer.reason); });
}

bool KivdrSessionResponder::offer_target(const std::string& target) {
    return offer([&] { return requests_.offer_target(target, get_converter()); });
}

void KivdrSessionResponder::offer_target_finished() {
    offer([&] {
        requests_.offer_target_finished();
        return true;
    });
}

bool KivdrSessionResponder::has_open_target_request() {
    return locked([&] { return requests_.has_open_request(); });
}

void KivdrSessionResponder::receive_file_message(Message& message, ResponderHandler& handler) {
    // However it breaks off, what its entries before the fault have decided is not lost with it.
    zelt::ScopeExit broken_off([&] { handler.on_file_message_broken(); });
    report_requests(message, handler);
    handler.on_file_message_end();
    broken_off.dismiss();
}

void KivdrSessionResponder::report_requests(Message& message, ResponderHandler& handler) {
    Driver& converter = get_converter();
    // For the paths that have to be converted; the others are handed on where the message holds them.
    std::string buffer;
    if (const auto* single = dynamic_cast<const KivpSingleFileRequestMessage*>(&message)) {
        handler.on_file_request(read_file_request(*single, converter, buffer));
        return;
    }
    for (const FileRequestEntry& entry : proto::msg::message_cast<KivpMultipleFileRequestMessage>(message))
        handler.on_file_request(read_file_request(entry, converter, buffer));
}

void KivdrSessionResponder::receive_request(Message& message, ResponderHandler& handler) {
    // Only this side sends targets, so this is its own message sent back, which the ciphers cannot tell. Its notice
    // that the targets have ended would come next, and read as the peer's that all is removed.
    if (proto::msg::message_cast<proto::msg::KivpRequestMessage>(message).has_destination_list())
        throw proto::KivpException(kSource, "Targets were received from the side that holds them.");
    RemoveSessionAdapter::receive_request(message, handler);
}

}  // namespace _kiv::driver::remove::session

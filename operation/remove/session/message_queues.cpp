#include "operation/remove/session/message_queues.h"

#include <utility>

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::session::mq {
namespace {

using proto::msg::KivpRequestMessage;
using TargetList = proto::msg::_struct::body::KivpStructDestinationListExtensionBody;

constexpr char kSource[] = "_kiv::driver::remove::session::mq::KivdRemoveRequestMessageQueue";

}  // namespace

proto::KivpString require_sendable(proto::KivpString target) {
    if (target.get_size() == 0)
        throw KivdException(kSource, "A target is empty.", reason::kFileNotFound);
    if (!TargetList().has_room_for(target.get_data()))
        throw KivdException(kSource, "A target is too long for a message.", reason::kFileSkipped);
    return target;
}

bool KivdRemoveRequestMessageQueue::offer_target(const std::string& target, Driver& converter) {
    zelt_log_debug(kSource, "offer_target %s", interaction::printable(target).c_str());
    const proto::KivpString path = require_sendable(converter.to_transfer_string(target));
    if (!open_request().has_destination_list_room_for(path.get_data()))
        return false;
    open_->add_destination_list_path(path.get_data());
    return true;
}

void KivdRemoveRequestMessageQueue::offer_target_finished() {
    zelt_log_debug(kSource, "offer_target_finished ...");
    open_request().add_destination_list_flags(KivpRequestMessage::kLastTargets);
}

void KivdRemoveRequestMessageQueue::abort() {
    zelt_log_debug(kSource, "abort");
    open_.reset();
    KivdMessageQueue::abort();
}

auto KivdRemoveRequestMessageQueue::poll() -> Message {
    if (!open_)
        return KivdMessageQueue::poll();
    zelt_log_debug(kSource, "poll");
    return std::exchange(open_, nullptr);
}

KivpRequestMessage& KivdRemoveRequestMessageQueue::open_request() {
    if (!open_)
        open_ = create<KivpRequestMessage>(proto::msg::MessageLevel::kOperation);
    return *open_;
}

}  // namespace _kiv::driver::remove::session::mq

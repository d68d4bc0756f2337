#include "operation/driver/session/message_queue.h"

#include <cinttypes>

#include "protocol/messages/file/file_response.h"
#include "protocol/messages/session/request.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::_session::q {
namespace {

using proto::msg::KivpFileResponseMessage;
using proto::msg::KivpMultipleFileResponseMessage;
using proto::msg::KivpRequestMessage;
using proto::msg::KivpSingleFileResponseMessage;

constexpr char kSource[] = "_kiv::driver::_session::KivdMessageQueue";
constexpr char kBundlingSource[] = "_kiv::driver::_session::KivdBundlingSupportedMessageQueue";
constexpr char kResponseSource[] = "_kiv::driver::_session::KivdSimpleFileResponseMessageQueue";

constexpr std::size_t kThresholdCount = 128;
constexpr std::size_t kThresholdBytes = std::size_t{4} << 20;

std::uint8_t outcome_flags(Reason reason) {
    return reason == reason::kNone ? KivpFileResponseMessage::kSucceeded : KivpFileResponseMessage::kFailed;
}

/// Put together where the bundle keeps it.
void fill_answer(KivpMultipleFileResponseMessage::Entry& answer, std::uint32_t file_id, Reason reason) {
    answer.set_file_indicator_file_index(file_id);
    answer.add_file_response_flags(outcome_flags(reason));
    if (reason != reason::kNone)
        answer.set_error_error_code(reason);
}

}  // namespace

void KivdMessageQueue::set_signaled() {
    zelt_log_debug(kSource, "set_signaled ...");
    flush();
    signaled_ = true;
    zelt_log_debug(kSource, "set_signaled done.");
}

void KivdMessageQueue::abort() {
    zelt_log_debug(kSource, "abort ...");
    messages_.clear();
    bytes_ = 0;
    zelt_log_debug(kSource, "abort done.");
}

bool KivdMessageQueue::is_over_threshold() const noexcept {
    // Every entry asks, and the bytes are seldom over: they go first, since a deque reckons its size.
    return bytes_ >= kThresholdBytes && messages_.size() >= kThresholdCount;
}

KivdMessageQueue::Message KivdMessageQueue::poll() {
    if (messages_.empty())
        return nullptr;
    Message message = std::move(messages_.front());
    messages_.pop_front();
    bytes_ -= message->get_encoded_length();
    return message;
}

void KivdMessageQueue::push(Message message) {
    if (!message)
        return;
    const std::size_t length = message->get_encoded_length();
    messages_.push_back(std::move(message));
    bytes_ += length;
}

bool KivdRequestMessageQueue::offer_request(std::uint8_t module_number) {
    if (is_over_threshold())
        return false;
    auto request = create<KivpRequestMessage>(proto::msg::MessageLevel::kOperation);
    request->add_module_control_flags(KivpRequestMessage::kModuleFinished);
    request->set_module_control_module_type(module_number);
    push(std::move(request));
    return true;
}

void KivdBundlingSupportedMessageQueue::set_maxnum_msg_once(std::uint32_t count) {
    max_count_ = count;
    zelt_log_debug(kBundlingSource, "set_maxnum_msg_once %u", count);
    flush_if_full();
}

void KivdBundlingSupportedMessageQueue::set_maxsize_msg_once(std::uint64_t bytes) {
    max_size_ = bytes;
    zelt_log_debug(kBundlingSource, "set_maxsize_msg_once %" PRIu64, bytes);
    flush_if_full();
}

void KivdBundlingSupportedMessageQueue::flush_if_full() {
    if (bundle_ && is_bundle_full())
        flush_buffered();
}

void KivdBundlingSupportedMessageQueue::flush_buffered() {
    Message bundle = std::move(bundle_);
    // It is empty when making its first entry has thrown.
    if (!bundle || bundle->get_count() == 0)
        return;
    zelt_log_debug(kBundlingSource, "flush_buffered %u bytes/%u requests ...", bundle->get_encoded_length(),
                   bundle->get_count());
    push(std::move(bundle));
}

void KivdBundlingSupportedMessageQueue::abort() {
    bundle_.reset();
    KivdMessageQueue::abort();
}

bool KivdSimpleFileResponseMessageQueue::create_resp_msg(std::uint32_t file_id, Reason reason, Flush flush) {
    if (is_over_threshold())
        return false;
    zelt_log_debug(kResponseSource, "create_resp_msg seq=%u, reason=%u, flush=%d ...", file_id, reason,
                   flush == Flush::kYes);

    // No file has the id 0, so it begins no message.
    const bool joins_bundle = has_buffered() || file_id == 0;
    if (!joins_bundle && flush == Flush::kYes) {
        auto response = create<KivpSingleFileResponseMessage>(file_id);
        response->add_file_response_flags(outcome_flags(reason));
        if (reason != reason::kNone)
            response->set_error_code(reason);
        push(std::move(response));
        zelt_log_debug(kResponseSource, "create_resp_msg done [single].");
        return true;
    }
    if (has_buffered() || file_id != 0) {
        append_entry<KivpMultipleFileResponseMessage>([&](KivpMultipleFileResponseMessage& bundle) {
            bundle.append_file_response(
                [&](KivpMultipleFileResponseMessage::Entry& answer) { fill_answer(answer, file_id, reason); });
        });
    }
    if (flush == Flush::kYes)
        flush_buffered();
    zelt_log_debug(kResponseSource, "create_resp_msg done [%s].", joins_bundle ? "push_into_multi" : "new_multi");
    return true;
}

}  // namespace _kiv::driver::_session::q

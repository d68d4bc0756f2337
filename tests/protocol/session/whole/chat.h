#pragma once

// The least operation that shows a session at work: it names a topic in its request, then each side sends its lines.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/messages/file/data_chunk.h"
#include "protocol/messages/file/text_block.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/session/evt/event.h"
#include "protocol/session/negotiation/interceptor.h"
#include "protocol/session/operation/operation_handler.h"
#include "protocol/session/properties/session_properties.h"
#include "protocol/session/session_handler.h"

namespace test {

using namespace _kiv::proto;
namespace reason = _kiv::reason;

class ChatDriver final : public DriverCallbacks {
public:
    void say(const std::vector<std::string>& lines) {
        change([&] { outgoing_.insert(outgoing_.end(), lines.begin(), lines.end()); });
    }
    /// After the lines that are waiting.
    void finish() {
        change([&] { finished_ = true; });
    }
    std::vector<std::string> heard() const {
        const std::lock_guard lock(mutex_);
        return heard_;
    }
    std::size_t count_unsaid() const {
        const std::lock_guard lock(mutex_);
        return outgoing_.size();
    }

    void set_session(SessionHost* session) noexcept override {
        change([&] { session_ = session; });
    }
    bool is_sending_finished() override {
        const std::lock_guard lock(mutex_);
        return finished_ && outgoing_.empty();
    }
    bool has_no_further_messages() override { return is_sending_finished(); }
    void no_transport_work_anymore() override { give_up(); }
    void no_further_messages() override {}

    void take_next_messages(msg::MessageSlots& slots) override {
        const std::lock_guard lock(mutex_);
        if (outgoing_.empty())
            return;
        const zelt::ByteView line = zelt::bytes_of(outgoing_.front());
        if (speaks_in_chunks) {
            auto chunk = msg::KivpSingleDataChunkMessage::create(0);
            chunk->assign_data_chunk_info(0, zelt::copy_of(line));
            slots[msg::MessageKind::kDataChunk] = chunk;
        } else {
            auto block = msg::KivpSingleTextBlockMessage::create_from_header({});
            block->set_text_block_text(line);
            slots[msg::MessageKind::kTextBlock] = block;
        }
        outgoing_.pop_front();
    }

    DriverResult message_sent(msg::KivpMessage& message) override {
        if (message.is_signal_message())
            give_up();
        return DriverResult::kDone;
    }
    DriverResult message_send_failed(msg::KivpMessage&) override { return DriverResult::kDone; }
    DriverResult message_received(msg::KivpMessage& message) override {
        if (before_hearing && !message.is_signal_message())
            before_hearing();
        if (message.is_signal_message())
            give_up();
        else if (const auto* chunk = dynamic_cast<msg::KivpSingleDataChunkMessage*>(&message))
            change([&] { heard_.emplace_back(zelt::text_of(chunk->get_data_chunk_info())); });
        else if (const auto* block = dynamic_cast<msg::KivpSingleTextBlockMessage*>(&message))
            change([&] { heard_.emplace_back(zelt::text_of(block->get_text_block_text())); });
        else if (const auto* request = dynamic_cast<msg::KivpRequestMessage*>(&message); request->has_destination())
            change([&] { heard_.emplace_back(zelt::text_of(request->get_destination_path())); });
        return DriverResult::kDone;
    }

    std::unique_ptr<evt::KivpEvent> take_next_event() override { return nullptr; }
    void event_received(const evt::KivpEvent&) override {}

    // Set before the session starts.
    bool speaks_in_chunks = false;
    std::function<void()> before_hearing;

private:
    template <class Change>
    void change(Change make) {
        const std::lock_guard lock(mutex_);
        make();
        if (session_)
            session_->wake_sender();
    }
    void give_up() {
        change([&] {
            outgoing_.clear();
            finished_ = true;
        });
    }

    mutable std::mutex mutex_;
    SessionHost* session_ = nullptr;
    std::deque<std::string> outgoing_;
    std::vector<std::string> heard_;
    bool finished_ = false;
};

class ChatOperation final : public _kiv::ipc::RefusesTransfer<"test::ChatOperation", KivpSessionOperationHandler> {
public:
    explicit ChatOperation(std::string own_topic = {}, std::uint16_t opseq = 0)
        : RefusesTransfer({.opseq = opseq, .optype = 2}, {}), topic(std::move(own_topic)), asks_(!topic.empty()) {}

    bool has_next_req_msg(int) override { return !spoken_ && (asks_ || asked_); }

    void on_next_req_msg(msg::KivpMessage& message, int) override {
        spoken_ = true;
        stamp_req_msg(message);
        if (!asks_ && refusal != reason::kNone)
            message.set_abort(refusal);
        if (asks_ && get_session_handler().is_message_protection_ready())
            msg::message_cast<msg::KivpRequestMessage>(message).set_destination_path(zelt::bytes_of(topic));
    }

    void on_msg_completed(msg::KivpMessage&, int) override { count_message(); }

    void on_msg_notified(msg::KivpMessage& message, int) override {
        if (message.is_response()) {
            refusal = message.get_abort_reason();
            count_message();
        } else if (message.is_request()) {
            topic = zelt::text_of(msg::message_cast<msg::KivpRequestMessage>(message).get_destination_path());
            count_message();
            asked_ = true;
        }
    }

    void pre_msg_completed(msg::KivpMessage&, int) override {}
    void pre_msg_failed(msg::KivpMessage&, int) override {}
    void on_msg_failed(msg::KivpMessage&, int) override {}
    void pre_msg_notified(msg::KivpMessage&, int) override {}

    std::string topic;
    /// What the serving side answers, or has answered.
    Reason refusal = reason::kNone;
    ChatDriver driver;

private:
    /// The answer may be received before the request is reported as sent, so the result waits for both.
    void count_message() {
        if (++messages_ == 2)
            on_negotiated(refusal == reason::kNone, refusal);
    }

    const bool asks_;
    std::atomic<int> messages_ = 0;
    std::atomic<bool> asked_ = false;
    std::atomic<bool> spoken_ = false;
};

/// Lets the operation use the last two messages of the negotiation, and notes every call as its name and progress.
class ChatInterceptor final
    : public _kiv::ipc::RefusesTransfer<"test::ChatInterceptor", KivpSessionNegotiationIntercepter> {
public:
    explicit ChatInterceptor(ChatOperation& operation) : operation_(operation) {}

    void set_session_handler(KivpSessionHandler& session) override {
        handler = &session;
        operation_.set_session_handler(session);
    }
    std::uint8_t get_state() const override { return 0; }

    void on_next_msg(KivpSessionProperties&, Progress progress, msg::KivpMessage& message) override {
        note("next", progress);
        if (progress >= Progress::kResponse)
            operation_.on_next_req_msg(message, kPhase);
    }
    void on_completed(KivpSessionProperties&, Progress progress, msg::KivpMessage& message) override {
        note("completed", progress);
        if (progress >= Progress::kRequest)
            operation_.on_msg_completed(message, kPhase);
    }
    void on_notified(KivpSessionProperties& properties, Progress progress, msg::KivpMessage& message) override {
        note("notified", progress);
        if (progress == Progress::kHello && properties.get_username_bytes())
            properties.set_username(std::string(zelt::text_of(properties.get_username_bytes()->get_data())));
        if (progress >= Progress::kRequest)
            operation_.on_msg_notified(message, kPhase);
    }
    void on_complete(KivpSessionProperties&, Progress at, msg::KivpMessage&) override { note("complete", at); }
    void on_fail(KivpSessionProperties&, Progress at, msg::KivpMessage&) override { note("fail", at); }
    void on_failed(KivpSessionProperties&, Progress at, msg::KivpMessage&) override { note("failed", at); }
    void on_notify(KivpSessionProperties&, Progress at, msg::KivpMessage&) override { note("notify", at); }
    void on_reserved_a(KivpSessionProperties&, Progress at) override { note("a", at); }
    void on_reserved_b(KivpSessionProperties&, Progress at) override { note("b", at); }

    KivpSessionHandler* handler = nullptr;
    std::string calls;

private:
    static constexpr int kPhase = KivpSessionOperationHandler::kOperationPhase;

    void note(const char* call, Progress progress) {
        calls += (calls.empty() ? "" : " ") + std::string(call) + std::to_string(static_cast<int>(progress));
    }

    ChatOperation& operation_;
};

}  // namespace test

#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "protocol/filters/envelope/security_filters.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/evt/event.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/wakeup.h"
#include "tests/protocol/filters/messages.h"

namespace test {

/// A session that sends what it is offered, writes down what it is told, and ends when the test says so.
class FakeHost final : public _kiv::proto::ChannelHost {
public:
    using Event = _kiv::proto::evt::KivpEvent;
    using Reason = _kiv::proto::Reason;

    struct Record {
        std::vector<Message> sent;
        std::vector<Message> failed;
        std::vector<Message> received;
        std::vector<Reason> transport_failures;
        std::optional<std::size_t> received_at_end;
        std::size_t events_returned = 0;
    };

    ~FakeHost() override { channel.reset(); }

    void offer(Message message) {
        locked([&] { outgoing_.push_back(std::move(message)); });
        wake_sender();
    }
    void offer(std::unique_ptr<Event> event) {
        locked([&] { events_.push_back(std::move(event)); });
    }
    void finish() {
        finished_ = true;
        wake_sender();
    }
    Record record() const {
        const std::lock_guard lock(mutex_);
        return record_;
    }
    Reason abort_reason() const { return abort_reason_; }

    _kiv::proto::KivpSessionProperties& get_properties() const override { return properties; }
    bool is_server_side() const override { return false; }
    _kiv::proto::interaction::listener::KivpMessageEventListener* get_msg_event_listener() const override {
        return listener;
    }
    void abort(Reason reason) override {
        Reason none = 0;
        abort_reason_.compare_exchange_strong(none, reason);
        wake_sender();
    }
    bool is_aborted() const override { return abort_reason_ != 0; }
    void wake_sender() noexcept override { wakeup_.notify(); }
    bool has_secure_filters() const override { return false; }

    _kiv::proto::KivpSessionChannelHandler& get_channel_handler() const override {
        return channel_handler ? *channel_handler : default_channel_handler_;
    }
    _kiv::proto::KivpSessionPauseHandler& get_pause_handler() override { return pause_handler_; }
    _kiv::proto::KivpSessionPrimaryChannel& get_primary_channel() const override { return *channel; }

    std::size_t take_next_msgs(_kiv::proto::msg::MessageSlots& slots) override {
        const std::lock_guard lock(mutex_);
        if (!outgoing_.empty()) {
            slots[outgoing_.front()->get_kind()] = outgoing_.front();
            outgoing_.pop_front();
        }
        return slots.count();
    }
    /// Has no limit, so that a missing wake-up hangs the test.
    void wait_for_op(std::chrono::microseconds) override { wakeup_.wait_for(std::chrono::hours(1)); }
    void msg_sent(_kiv::proto::msg::KivpMessage& message) override { note(record_.sent, message); }
    void msg_send_failed(_kiv::proto::msg::KivpMessage& message) override {
        note(record_.failed, message);
        throw _kiv::proto::KivpException("FakeHost");
    }
    void notify_msg(_kiv::proto::msg::KivpMessage& message) override {
        if (before_notify)
            before_notify();
        note(record_.received, message);
        if (message.is_signal_message())
            abort(message.get_header().get_signal());
    }
    void on_end_of_receiving() override {
        locked([&] { record_.received_at_end = record_.received.size(); });
    }
    bool is_input_awaited() override { return false; }
    bool can_close_transport() override { return finished_ || is_aborted(); }
    void on_transport_failure(Reason reason) noexcept override {
        locked([&] { record_.transport_failures.push_back(reason); });
        abort(reason);
    }

    _kiv::proto::msg::filter::KivpMessageEncryptionFilter* setup_secure_msg_filter() override { return nullptr; }
    _kiv::proto::msg::filter::KivpMessageDecryptionFilter* get_decryption_filter() override { return nullptr; }
    zelt::ByteView get_data_key() const override { return kKeyMaterial; }
    _kiv::proto::KivpChannelContext get_channel_context() const override { return {}; }

    std::unique_ptr<Event> take_driver_event() override {
        const std::lock_guard lock(mutex_);
        if (events_.empty())
            return nullptr;
        std::unique_ptr<Event> event = std::move(events_.front());
        events_.pop_front();
        return event;
    }
    void give_driver_event(std::unique_ptr<Event>) override {
        locked([&] { ++record_.events_returned; });
    }
    void give_unit_size_event(const Event&) override {}

    // Set before the threads start.
    mutable _kiv::proto::KivpSessionProperties properties;
    _kiv::proto::interaction::listener::KivpMessageEventListener* listener = nullptr;
    _kiv::proto::KivpSessionChannelHandler* channel_handler = nullptr;
    std::function<void()> before_notify;
    std::unique_ptr<_kiv::proto::KivpSessionPrimaryChannel> channel;

private:
    void locked(const std::function<void()>& change) {
        const std::lock_guard lock(mutex_);
        change();
    }
    void note(std::vector<Message>& list, _kiv::proto::msg::KivpMessage& message) {
        locked([&] { list.push_back(Message::share(message)); });
    }

    mutable _kiv::proto::KivpSessionChannelDefaultHandler default_channel_handler_;
    _kiv::proto::KivpSessionPauseHandler pause_handler_{*this};
    zelt::Wakeup wakeup_;
    std::atomic<bool> finished_ = false;
    std::atomic<Reason> abort_reason_ = 0;
    mutable std::mutex mutex_;
    std::deque<Message> outgoing_;
    std::deque<std::unique_ptr<Event>> events_;
    Record record_;
};

}  // namespace test

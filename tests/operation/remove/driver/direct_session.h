#pragma once

// Stands in for the session: each driver's offers become calls of the other's handler, on a thread of their own.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "operation/remove/driver/file.h"
#include "operation/remove/driver/remove_session.h"

namespace test {

using namespace _kiv::driver::remove;

/// Runs what is posted, in order.
class Courier {
public:
    using Call = std::function<void()>;

    void post(Call call) {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        posted_.notify_all();
    }
    void start() {
        thread_ = std::jthread([this](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            while (posted_.wait(lock, stop, [&] { return !calls_.empty(); })) {
                const Call call = std::move(calls_.front());
                calls_.pop_front();
                lock.unlock();
                call();
                lock.lock();
            }
        });
    }
    void stop() { thread_ = {}; }

private:
    std::mutex mutex_;
    std::condition_variable_any posted_;
    std::deque<Call> calls_;
    std::jthread thread_;
};

/// One end of the connection. `Item` is what its per-file messages are made of.
template <class Link, class Item>
class DirectLink : public Link {
public:
    ApplicationHandler* own = nullptr;
    ApplicationHandler* peer = nullptr;
    std::function<void(Item&)> deliver;
    std::function<void()> on_fin_delivered;
    std::atomic<bool> peer_finished = false;
    /// Refuses every other per-file offer, as a queue at its threshold would.
    bool congested = false;
    Courier courier;

    void finish() override {
        const std::lock_guard lock(mutex_);
        flush_locked();
        if (!std::exchange(closed_, true))
            courier.post([this] { send_fin(); });
    }
    void no_more_msgs() override { finish(); }
    bool offer_signal(Reason reason) override {
        return send([this, reason] {
            peer->on_signal_received(reason);
            own->on_signal_sent(reason);
        });
    }
    bool offer_req(std::uint8_t number) override {
        return send([this, number] { peer->notify_req_module_finished(number); });
    }
    void set_discarding() override {}
    bool offer_pause_event(bool) override { return true; }

    bool is_drained() override { return drained_; }
    bool is_no_more_msgs_received() override { return peer_finished; }
    bool wait_for_end(std::chrono::nanoseconds) override { return drained_ && peer_finished; }

    void set_max_messages_once(std::uint32_t) override {}
    void set_max_size_once(std::uint64_t, std::uint64_t) override {}
    void update_max_size(std::uint32_t) override {}

protected:
    /// Offers the run in order until one is refused, and tells how many were taken.
    template <class Offered, class Offer>
    static std::size_t offer_each(std::span<const Offered> run, Offer offer) {
        return static_cast<std::size_t>(std::ranges::find_if_not(run, offer) - run.begin());
    }
    bool offer(Item item) {
        const std::lock_guard lock(mutex_);
        if (congested && ++offers_ % 2 != 0)
            return false;
        bundle_.push_back(std::move(item));
        if (bundle_.size() == kBundleSize)
            flush_locked();
        return true;
    }
    void flush() {
        const std::lock_guard lock(mutex_);
        flush_locked();
    }
    bool send(Courier::Call call) {
        const std::lock_guard lock(mutex_);
        if (!closed_)
            courier.post(std::move(call));
        return true;
    }

private:
    static constexpr std::size_t kBundleSize = 50;

    void flush_locked() {
        if (bundle_.empty() || closed_)
            return;
        courier.post([this, bundle = std::exchange(bundle_, {})]() mutable {
            for (Item& item : bundle)
                deliver(item);
            peer->on_file_message_end();
        });
    }
    void send_fin() {
        peer->on_req_received(true);
        own->on_req_sent(true);
        on_fin_delivered();
        drained_ = true;
    }

    std::mutex mutex_;
    std::vector<Item> bundle_;
    unsigned offers_ = 0;
    bool closed_ = false;
    std::atomic<bool> drained_ = false;
};

/// A request on its way. It carries its own path, as a message does, for the one of the sender's entry may have gone by
/// the time it arrives: `deliver` points the request at it.
struct SentRequest {
    FileRequest request;
    std::string path;
};

class DirectInitiatorLink : public DirectLink<InitiatorLink, SentRequest> {
public:
    std::size_t offer_file_requests(std::span<const FileOffer> offers) override {
        return offer_each(offers, [this](const FileOffer& offer) {
            const KivdrFile& file = *offer.file;
            return this->offer({{FileRequest::Kind::kConfirmation,
                                 file.get_target_index(),
                                 file.get_file_id(),
                                 {},
                                 file.get_traits(),
                                 {},
                                 offer.reason},
                                file.get_relative_path()});
        });
    }
    std::size_t offer_file_notifications(std::span<const FileOffer> offers) override {
        return offer_each(offers, [this](const FileOffer& offer) {
            const KivdrFile& file = *offer.file;
            return this->offer({{FileRequest::Kind::kNotification,
                                 file.get_target_index(),
                                 file.get_file_id(),
                                 {},
                                 file.get_traits(),
                                 file.get_outcome(),
                                 offer.reason},
                                {}});
        });
    }
    void wait_for_request_room() override {}
    void wait_for_notification_room() override {}
    void flush_file_requests() override { flush(); }
    void flush_file_notifications() override { flush(); }
    void end_streams(bool) override { flush(); }
};

struct FileResponse {
    FileId file_id;
    Reason reason;

    friend bool operator==(const FileResponse&, const FileResponse&) = default;
};

class DirectResponderLink final : public DirectLink<ResponderLink, FileResponse> {
public:
    InitiatorHandler* initiator = nullptr;
    std::atomic<int> open_pauses = 0;
    /// Taken, whether or not they reached the peer.
    std::atomic<std::size_t> answers_taken = 0;

    std::size_t offer_file_responses(std::span<const FileAnswer> answers) override {
        const std::size_t taken = offer_each(answers, [this](const FileAnswer& answer) {
            return offer({answer.file_id, answer.reason});
        });
        answers_taken += taken;
        return taken;
    }
    void wait_while_responses_full() override {}
    void flush_file_responses() override { flush(); }

    /// A request holds one target.
    bool offer_target(const std::string& target) override {
        return !request_open_.exchange(true) && send([this, target] {
            initiator->add_target(target);
            request_open_ = false;
            own->on_req_sent(false);
        });
    }
    void offer_target_finished() override {
        send([this] { initiator->close_targets(); });
    }
    bool has_open_target_request() override { return request_open_; }
    bool offer_pause_event(bool paused) override {
        open_pauses += paused ? 1 : -1;
        return true;
    }

private:
    std::atomic<bool> request_open_ = false;
};

/// The drivers read only the callback outputs from it.
class IdleHandler final : public _kiv::driver::_session::KivdSessionOperationHandler {
public:
    explicit IdleHandler(_kiv::proto::KivpSessionProperties& properties)
        : KivdSessionOperationHandler({.opseq = 1}, {.properties = &properties}) {}

    bool is_initiator() const noexcept override { return false; }

private:
    using Message = _kiv::proto::msg::KivpMessage;

    void on_next_req_msg(Message&, int) override {}
    bool has_next_req_msg(int) override { return false; }
    void pre_msg_completed(Message&, int) override {}
    void on_msg_completed(Message&, int) override {}
    void pre_msg_failed(Message&, int) override {}
    void on_msg_failed(Message&, int) override {}
    void pre_msg_notified(Message&, int) override {}
    void on_msg_notified(Message&, int) override {}
    void write_to_filter(_kiv::ipc::KivInterProcessIOFilter&) const override {}
    void read_from_filter(_kiv::ipc::KivInterProcessIOFilter&) override {}
};

struct Request {
    std::vector<std::string> targets;
    RemoveOptions options = {};
    std::vector<std::string> trailing_targets = {};
};

/// The initiator's session when it is given that link, else the responder's.
class DirectSession final : private RemoveRequest, public RemoveSession {
public:
    DirectSession(_kiv::proto::KivpSessionProperties& properties, IdleHandler& handler, Request request,
                  DirectInitiatorLink* initiator, DirectResponderLink* responder)
        : RemoveSession(properties, handler, *this),
          request_(std::move(request)),
          initiator_(initiator),
          responder_(responder) {}

    bool is_initiator() const override { return initiator_ != nullptr; }
    RemoveOptions get_remove_options() const override { return request_.options; }
    const std::vector<std::string>& get_received_targets() const noexcept override { return request_.targets; }
    bool are_targets_sent() const noexcept override { return request_.trailing_targets.empty(); }
    bool has_next_target() const noexcept override { return next_ < request_.trailing_targets.size(); }
    std::string next_target() override { return request_.trailing_targets[next_++]; }

    InitiatorLink* attach_initiator(InitiatorHandler& handler, _kiv::driver::KivdInitiator&) override {
        initiator_->own = &handler;
        return initiator_;
    }
    ResponderLink* attach_responder(ResponderHandler& handler, _kiv::driver::KivdResponder&) override {
        responder_->own = &handler;
        return responder_;
    }

    _kiv::proto::DriverCallbacks& get_entry_table() override { throw std::logic_error("There is no session."); }
    bool is_server() const override { return is_initiator(); }
    bool is_responder() const override { return !is_initiator(); }
    bool has_message_filters() const override { return false; }
    bool get_responder_setting_a() const override { return false; }
    bool get_responder_setting_b() const override { return false; }
    _kiv::transport::ConnectionTexts get_connection_text() const override { return {"TCP", "here", "there"}; }
    std::string get_user_text() const override { return "al"; }

private:
    Request request_;
    std::size_t next_ = 0;
    DirectInitiatorLink* initiator_;
    DirectResponderLink* responder_;
};

}  // namespace test

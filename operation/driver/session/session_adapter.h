#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "operation/driver/files/operation_file.h"
#include "operation/driver/session/control_queues.h"
#include "operation/driver/session/driver_link.h"
#include "operation/driver/session/message_queue.h"
#include "protocol/session/operation/driver_callbacks.h"
#include "runtime/core/adaptive_mutex.h"
#include "runtime/core/scope_exit.h"

namespace _kiv::driver::_session {

using proto::Reason;

/// The mailbox between a driver's runners and the session's threads. It serves the queues, keeps a signal behind the
/// messages that were offered before it, and knows when the operation is over. An operation's adapter owns the queues
/// and adds their offers, the three message notices and `event_received`. It never calls the driver under its lock.
/// To the session it is the operation's callbacks, and to the driver its link.
class KivdSessionAdapter : public proto::DriverCallbacks, public virtual DriverLink {
public:
    struct Options {
        /// Whether `no_more_msgs` tells the peer so.
        bool announces_no_more_msgs = false;
    };

    ~KivdSessionAdapter() override;

    // A closed adapter drops what is offered and answers true, so that nobody tries again.
    bool offer_signal(Reason reason) final;
    bool offer_req(std::uint8_t module_number) final;
    bool offer_pause_event(bool pause) final { return events_.offer_pause_event(pause); }

    /// Flushes the queues and closes.
    void finish() final;
    /// Empties the queues and closes.
    void no_more_msgs() final;
    /// The transport is gone: tells the driver, and waits for nothing any more.
    void cancel();
    void set_discarding() final;
    void set_no_more_msgs_received();

    bool is_closed() const noexcept { return closed_; }
    bool is_cancelled() const noexcept { return cancelled_; }
    bool is_no_more_msgs_received() noexcept final { return no_more_msgs_received_; }
    bool is_drained() final;
    /// Drained, and the peer has finished too: the driver no longer runs.
    bool has_ended();
    /// Returns `has_ended`, as soon as it is true.
    bool wait_for_end(std::chrono::nanoseconds timeout) final;

    /// For every queue of file messages.
    void set_max_messages_once(std::uint32_t count) final;

    void set_session(proto::SessionHost* session) noexcept final;
    bool is_sending_finished() final { return is_drained(); }
    bool has_no_further_messages() final { return is_no_more_msgs_received(); }
    void no_transport_work_anymore() final { cancel(); }
    void no_further_messages() final { set_no_more_msgs_received(); }
    void take_next_messages(proto::msg::MessageSlots& slots) final;
    std::unique_ptr<proto::evt::KivpEvent> take_next_event() final;

protected:
    /// `source` is the qualified name of the operation's class.
    KivdSessionAdapter(const char* source, Options options);

    /// Once, from the constructor. The queues of file messages, all of one kind, take turns in this order.
    void set_queues(q::KivdRequestMessageQueue& requests, proto::msg::MessageKind file_kind,
                    std::vector<q::KivdBundlingSupportedMessageQueue*> files);
    /// For `cancel`, without the lock.
    virtual void on_transport_lost() = 0;

    /// Runs `work`, which may put any number of entries into the queues, under the lock, and returns its answer. The
    /// sender is woken when there is then a message for it.
    template <class Work>
    bool offer(Work&& work) {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return drop_offer();
        const bool taken = work();
        wake_sender_if_ready();
        return taken;
    }
    /// Has `work` take the items in order under the lock, until it refuses one, and answers how many it took. The
    /// sender is woken once, when there is then a message for it, also after a `work` that throws.
    template <class Item, class Work>
    std::size_t offer_each(std::span<const Item> items, Work&& work) {
        const std::lock_guard lock(mutex_);
        if (closed_) {
            drop_offer();
            return items.size();
        }
        const zelt::ScopeExit wake([this] { wake_sender_if_ready(); });
        return static_cast<std::size_t>(std::ranges::find_if_not(items, work) - items.begin());
    }
    /// Runs `work` under the lock, closed or not. For a look at the queues.
    template <class Work>
    auto locked(Work&& work) {
        const std::lock_guard lock(mutex_);
        return work();
    }

    /// The most bytes in one bundle, for every queue of file messages.
    void set_max_size_once(std::uint64_t bytes);
    /// Flushes them, then waits until the session has taken their messages or the adapter is cancelled.
    bool wait_until_files_taken(std::chrono::nanoseconds timeout = kAbortCheckInterval);

    void flush_queue(q::KivdMessageQueue& queue);
    /// False when the queue is still over its threshold.
    bool wait_for_room(const q::KivdMessageQueue& queue, std::chrono::nanoseconds timeout = kAbortCheckInterval);

    q::KivdEventQueue& get_event_queue() noexcept { return events_; }

    /// For the binding of the driver: `ready` is read under the lock, and `notify_changed` follows its change. False
    /// when the adapter was cancelled first.
    template <class Predicate>
    bool wait_unless_cancelled(Predicate ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready() || cancelled_; });
        return ready();
    }
    void notify_changed();

private:
    // With the lock held.
    bool drop_offer() const;
    bool queue_signal(Reason reason);
    void close();
    void announce_change() noexcept;
    void wake_sender_if_ready() noexcept;
    bool is_drained_locked() const;
    q::KivdMessageQueue::Message poll_file_message();

    const char* const source_;
    const Options options_;

    zelt::AdaptiveMutex mutex_;
    std::condition_variable changed_;
    /// The changes that follow the close. Whoever awaits the end would otherwise be woken for every message.
    std::condition_variable ending_;
    proto::SessionHost* session_ = nullptr;
    std::atomic<bool> closed_ = false;
    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> no_more_msgs_received_ = false;
    bool discarding_ = false;
    /// Spares each offer the lock of the signal queue.
    bool signal_waiting_ = false;

    q::KivdRequestMessageQueue* requests_ = nullptr;
    std::vector<q::KivdBundlingSupportedMessageQueue*> files_;
    /// Those, and the requests.
    std::vector<q::KivdMessageQueue*> queues_;
    proto::msg::MessageKind file_kind_ = proto::msg::MessageKind::kFileRequest;
    std::size_t turn_ = 0;
    q::KivdSignalMessageQueue signals_;
    q::KivdEventQueue events_;
};

/// An adapter and the driver that it reports to, which binds itself while it is being wired.
template <zelt::_rt::TypeText Name, class Driver>
class BoundSessionAdapter : public KivdSessionAdapter {
public:
    bool has_driver() const noexcept { return driver_ != nullptr; }
    void bind_driver(Driver& driver) {
        driver_ = &driver;
        notify_changed();
    }
    void unbind_driver() noexcept { driver_ = nullptr; }

protected:
    using KivdSessionAdapter::KivdSessionAdapter;

    /// Throws `ZeltIllegalStateException` when none is bound.
    Driver& require_driver() const {
        if (Driver* driver = driver_)
            return *driver;
        throw zelt::_rt::ZeltIllegalStateException(Name.text);
    }

    /// For a message that may arrive before the driver is bound. Throws the same when the transport is lost first.
    Driver& wait_for_driver() {
        if (!has_driver())
            wait_unless_cancelled([this] { return has_driver(); });
        return require_driver();
    }

private:
    std::atomic<Driver*> driver_ = nullptr;
};

template <class Driver>
using KivdInitiatorSessionAdapter = BoundSessionAdapter<"_kiv::driver::_session::KivdInitiatorSessionAdapter", Driver>;
template <class Driver>
using KivdResponderSessionAdapter = BoundSessionAdapter<"_kiv::driver::_session::KivdResponderSessionAdapter", Driver>;

}  // namespace _kiv::driver::_session

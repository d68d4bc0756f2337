#pragma once

// The queues in which an adapter keeps what the runners produce. They have no lock: the adapter holds its own around
// every call. A refusal is an answer, and the runner tries again later.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "protocol/messages/message.h"

namespace _kiv::driver::_session::q {

using proto::Reason;

class KivdMessageQueue {
public:
    using Message = proto::msg::MessageRef<>;

    KivdMessageQueue() = default;
    KivdMessageQueue(const KivdMessageQueue&) = delete;
    KivdMessageQueue& operator=(const KivdMessageQueue&) = delete;
    virtual ~KivdMessageQueue() = default;

    /// A signal has been offered. Messages made from now on are marked, and the signal need not wait for them.
    void set_signaled();
    /// Moves what is being built into the queue.
    virtual void flush() {}
    /// Drops everything.
    virtual void abort();

    /// How many messages `poll` can give.
    virtual std::size_t size() const noexcept { return messages_.size(); }
    /// False also while a message is being built.
    virtual bool is_empty() const noexcept { return size() == 0; }
    /// Both many messages and many bytes are waiting, so the queue makes no more.
    virtual bool is_over_threshold() const noexcept;
    /// Whether a queued message is older than the signal.
    bool holds_unmarked() const noexcept { return !messages_.empty() && messages_.front()->get_queue_mark() == 0; }

    /// Null when there is none.
    virtual Message poll();
    void push(Message message);

protected:
    /// A new, empty message with the queue's mark.
    template <class Kind, class... Arguments>
    proto::msg::MessageRef<Kind> create(Arguments... arguments) const {
        auto message = Kind::create(arguments...);
        message->set_queue_mark(signaled_);
        return message;
    }

private:
    std::deque<Message> messages_;
    std::size_t bytes_ = 0;
    bool signaled_ = false;
};

class KivdResponseMessageQueue : public KivdMessageQueue {};

class KivdRequestMessageQueue : public KivdMessageQueue {
public:
    /// Queues the notice that a module has finished.
    bool offer_request(std::uint8_t module_number);
};

/// Gathers entries into one message, which joins the queue when it reaches either limit or is flushed, so that the
/// open one is never full. The limits are 0 until they are set, and then every entry goes alone.
class KivdBundlingSupportedMessageQueue : public KivdMessageQueue {
public:
    void set_maxnum_msg_once(std::uint32_t count);
    void set_maxsize_msg_once(std::uint64_t bytes);

    bool has_buffered() const noexcept { return static_cast<bool>(bundle_); }
    void flush_buffered();

    void flush() override { flush_buffered(); }
    void abort() override;
    bool is_empty() const noexcept override { return KivdMessageQueue::is_empty() && !has_buffered(); }

protected:
    /// Has `append` add one entry to the open `Bundle`, the one class of this queue's bundles. False, without calling
    /// it, while the queue is over its threshold.
    template <class Bundle, class Append>
    bool add_entry(Append&& append) {
        if (is_over_threshold())
            return false;
        append_entry<Bundle>(std::forward<Append>(append));
        return true;
    }
    /// The same for a caller that has found the queue under its threshold already.
    template <class Bundle, class Append>
    void append_entry(Append&& append) {
        if (!bundle_) {
            auto bundle = create<Bundle>();
            bundle->reserve(std::min<std::size_t>(max_count_, kMostEntriesReserved));
            bundle_ = std::move(bundle);
        }
        append(static_cast<Bundle&>(*bundle_));
        if (is_bundle_full())
            flush_buffered();
    }

private:
    /// A bundle has room for as many entries as it may take from the start, unless a setting lets in more than this;
    /// the size limit may close it sooner.
    static constexpr std::size_t kMostEntriesReserved = 1024;

    bool is_bundle_full() const {
        return bundle_->get_count() >= max_count_ || bundle_->get_encoded_length() >= max_size_;
    }
    /// For limits that have come down below what the open bundle holds.
    void flush_if_full();

    Message bundle_;
    std::uint32_t max_count_ = 0;
    std::uint64_t max_size_ = 0;
};

/// The answers to the peer's requests for single files.
class KivdSimpleFileResponseMessageQueue final : public KivdBundlingSupportedMessageQueue {
public:
    enum class Flush : bool { kNo, kYes };

    /// The reason 0 accepts. An answer that is flushed closes its bundle, or goes alone when none is open.
    bool create_resp_msg(std::uint32_t file_id, Reason reason, Flush flush = Flush::kNo);
};

}  // namespace _kiv::driver::_session::q

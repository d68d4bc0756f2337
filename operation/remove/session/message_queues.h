#pragma once

// The queues that turn a remove driver's work into messages. Their adapter's lock covers them.

#include <concepts>
#include <string>

#include "operation/driver/session/message_queue.h"
#include "operation/remove/session/file_request_form.h"
#include "protocol/messages/session/request.h"

namespace _kiv::driver::remove::session::mq {

/// Passes on a target that a list of targets can carry. An empty one would be taken for the current directory and one
/// too long for any list would be retried for ever, so either is a `KivdException`.
proto::KivpString require_sendable(proto::KivpString target);

/// The targets that found no room in the first request. The request that is being filled can be taken at any time.
class KivdRemoveRequestMessageQueue final : public _session::q::KivdRequestMessageQueue {
public:
    /// False when the open request is full. Once that has been taken, the target goes into a new one.
    bool offer_target(const std::string& target, Driver& converter);
    /// Marks the open request as the last, or sends that mark alone.
    void offer_target_finished();
    bool has_open_request() const noexcept { return static_cast<bool>(open_); }

    void abort() override;
    std::size_t size() const noexcept override { return KivdMessageQueue::size() + (open_ ? 1 : 0); }
    bool is_over_threshold() const noexcept override { return open_ && KivdMessageQueue::is_over_threshold(); }
    /// The open request comes first.
    Message poll() override;

private:
    proto::msg::KivpRequestMessage& open_request();

    proto::msg::MessageRef<proto::msg::KivpRequestMessage> open_;
};

/// Bundles entries into multiple file requests. An offer answers false while the queue is over its threshold.
class KivdRemoveFileRequestMessageQueue : public _session::q::KivdBundlingSupportedMessageQueue {
protected:
    /// `fill` puts the entry together where the bundle keeps it.
    template <std::invocable<FileRequestEntry&> Fill>
    bool add_file(Fill&& fill) {
        return add_entry<proto::msg::KivpMultipleFileRequestMessage>(
            [&](proto::msg::KivpMultipleFileRequestMessage& bundle) { bundle.append_file_request(fill); });
    }
};

class KivdRemoveConfirmMessageQueue final : public KivdRemoveFileRequestMessageQueue {
public:
    bool offer_file(const KivdrFile& file, Reason reason, Driver& converter) {
        return add_file([&](FileRequestEntry& entry) { fill_confirmation(entry, file, reason, converter); });
    }
};

class KivdRemoveNotifyMessageQueue final : public KivdRemoveFileRequestMessageQueue {
public:
    bool offer_file(const KivdrFile& file, Reason reason) {
        return add_file([&](FileRequestEntry& entry) { fill_notification(entry, file, reason); });
    }
};

}  // namespace _kiv::driver::remove::session::mq

#pragma once

#include "operation/remove/session/message_queues.h"
#include "operation/remove/session/session_adapter.h"

namespace _kiv::driver::remove::session {

/// Joins the driver that holds the files to the session: questions and results go out, answers and targets come in.
class KivdrSessionInitiator final : public RemoveSessionAdapter<_session::KivdInitiatorSessionAdapter<InitiatorHandler>,
                                                                InitiatorLink, InitiatorHandler> {
public:
    explicit KivdrSessionInitiator(Options options);

    std::size_t offer_file_requests(std::span<const FileOffer> offers) override;
    void wait_for_request_room() override { wait_for_room(confirmations_); }
    void flush_file_requests() override { flush_queue(confirmations_); }

    std::size_t offer_file_notifications(std::span<const FileOffer> offers) override;
    void wait_for_notification_room() override { wait_for_room(notifications_); }
    void flush_file_notifications() override { flush_queue(notifications_); }

    void end_streams(bool wait) override;

    void event_received(const proto::evt::KivpEvent& event) override;

private:
    void receive_file_message(Message& message, InitiatorHandler& handler) override;
    /// None of a message's answers when one of them is malformed.
    void report_answers(Message& message, InitiatorHandler& handler);
    void receive_request(Message& message, InitiatorHandler& handler) override;

    mq::KivdRemoveConfirmMessageQueue confirmations_;
    mq::KivdRemoveNotifyMessageQueue notifications_;
    _session::q::KivdRequestMessageQueue requests_;
};

}  // namespace _kiv::driver::remove::session

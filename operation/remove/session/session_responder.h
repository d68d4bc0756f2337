#pragma once

#include "operation/remove/session/message_queues.h"
#include "operation/remove/session/session_adapter.h"

namespace _kiv::driver::remove::session {

/// Joins the client's driver to the session: answers and trailing targets go out, questions and results come in.
class KivdrSessionResponder final : public RemoveSessionAdapter<_session::KivdResponderSessionAdapter<ResponderHandler>,
                                                                ResponderLink, ResponderHandler> {
public:
    explicit KivdrSessionResponder(Options options);

    std::size_t offer_file_responses(std::span<const FileAnswer> answers) override;
    void wait_while_responses_full() override { wait_for_room(responses_); }
    void flush_file_responses() override { flush_queue(responses_); }

    bool offer_target(const std::string& target) override;
    void offer_target_finished() override;
    bool has_open_target_request() override;

    /// Answers are bundled as their questions were, whatever size the session proposes.
    void event_received(const proto::evt::KivpEvent&) override {}

private:
    void receive_file_message(Message& message, ResponderHandler& handler) override;
    void report_requests(Message& message, ResponderHandler& handler);
    void receive_request(Message& message, ResponderHandler& handler) override;

    _session::q::KivdSimpleFileResponseMessageQueue responses_;
    mq::KivdRemoveRequestMessageQueue requests_;
};

}  // namespace _kiv::driver::remove::session

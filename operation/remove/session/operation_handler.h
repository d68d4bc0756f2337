#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "operation/driver/session/operation_handler.h"
#include "operation/remove/driver/options.h"
#include "operation/remove/driver/remove_session.h"
#include "operation/remove/session/listeners.h"
#include "protocol/base/version_features.h"

namespace _kiv::node {
class KivnInitiatorRemoveProperties;
}

namespace _kiv::proto::msg {
class KivpRequestMessage;
}

namespace _kiv::driver::remove::session {

/// The session's handler of one remove. On the client, which has the responder's role, it puts the targets and options
/// into the request; on the serving side, the initiator, it reads them out again. Once request and response have
/// passed, the drivers read it.
class KivdRemoveSessionOperationHandler final
    : public ipc::RefusesTransfer<"_kiv::driver::remove::session::KivdRemoveSessionOperationHandler",
                                  _session::KivdSessionOperationHandler>,
      public RemoveRequest {
public:
    using Message = proto::msg::KivpMessage;

    /// The client's. Either set may be null. The number is 0 for the operation that a session is negotiated for.
    KivdRemoveSessionOperationHandler(Links links, const node::KivnInitiatorRemoveProperties& request,
                                      std::unique_ptr<node::KivnRemoveListeners> listeners,
                                      std::unique_ptr<node::KivnRemoveHandlers> handlers, std::uint16_t opseq = 0);
    /// The serving side's. Without a number it must exist before the session negotiates.
    explicit KivdRemoveSessionOperationHandler(Links links, std::uint16_t opseq = 0);

    bool is_initiator() const noexcept override { return initiator_; }
    RemoveOptions get_remove_options() const override;

    const std::vector<std::string>& get_received_targets() const noexcept override { return received_targets_; }
    bool are_targets_sent() const noexcept override { return targets_sent_; }
    // The client's targets that found no room there. One thread.
    bool has_next_target() const noexcept override { return next_target_ < targets_.size(); }
    std::string next_target() override;

    /// There is always a set, for its listeners keep the reason that the entries amount to.
    node::KivnRemoveListeners& get_remove_listeners() const noexcept { return *remove_listeners_; }
    /// Null asks on the terminal.
    node::KivnRemoveHandlers::ConfirmationHandler* get_confirmation_handler() const noexcept;

    void on_next_req_msg(Message& message, int phase) override;
    bool has_next_req_msg(int phase) override;
    void pre_msg_completed(Message&, int) override {}
    void on_msg_completed(Message& message, int phase) override;
    void pre_msg_failed(Message&, int) override {}
    void on_msg_failed(Message&, int) override {}
    void pre_msg_notified(Message&, int) override {}
    void on_msg_notified(Message& message, int phase) override;

private:
    using Request = proto::msg::KivpRequestMessage;

    void fill_request(Request& request);
    void put_single_target(Request& request);
    void put_target_list(Request& request);
    proto::KivpString sendable_target(const std::string& target, bool in_list) const;
    void req_msg_on_notified(const Request& request);
    bool confirms_hello(const Request& request) const;
    void read_targets(const Request& request);

    bool has_feature(proto::version::Feature feature) const;
    /// What this side sends: the request, or the response.
    void require_own_kind(const Message& message) const;
    void record(bool& passed);

    const bool initiator_;
    std::unique_ptr<node::KivnRemoveListeners> default_listeners_;
    node::KivnRemoveListeners* remove_listeners_ = nullptr;

    std::vector<std::string> targets_;
    std::size_t next_target_ = 0;
    std::vector<std::string> received_targets_;
    bool targets_sent_ = false;

    /// A numbered operation's messages pass on the session's threads.
    std::mutex mutex_;
    bool prepared_ = false;
    bool input_available_ = false;
    bool request_passed_ = false;
    bool response_passed_ = false;
};

}  // namespace _kiv::driver::remove::session

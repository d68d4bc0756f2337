#pragma once

#include <atomic>
#include <functional>

#include "protocol/session/evt/event.h"
#include "protocol/session/hosts.h"
#include "protocol/session/operation/operation_handler.h"
#include "protocol/session/properties/session_properties.h"

namespace test {

/// An established session that only counts how often its sender is woken.
class FakeOperationHost final : public _kiv::proto::OperationHost {
public:
    using Reason = _kiv::proto::Reason;
    using Version = _kiv::proto::version::Version;

    _kiv::proto::KivpSessionProperties& get_properties() const override { return properties; }
    bool is_server_side() const override { return true; }
    _kiv::proto::interaction::listener::KivpMessageEventListener* get_msg_event_listener() const override { return {}; }
    void abort(Reason) override { aborted = true; }
    bool is_aborted() const override { return aborted; }
    void wake_sender() noexcept override { ++wakeups; }
    bool has_secure_filters() const override { return false; }
    void notify_state_changed() noexcept override {}
    bool may_continue() override { return !aborted; }
    bool has_no_further_op() const override { return false; }
    bool is_negotiation_finished() const override { return true; }
    bool is_established() const override { return true; }
    Reason get_nego_result() const override { return 0; }
    bool is_nego_pending() const override { return false; }
    bool is_message_protection_ready() const override { return true; }
    bool has_negotiating_version() const override { return false; }
    Version get_negotiating_version() const override { return 0; }
    bool has_validated_version() const override { return false; }
    Version get_validated_version() const override { return 0; }
    bool is_peer_proto_ver_known() const override { return false; }
    Version get_peer_proto_ver() const override { return 0; }
    _kiv::transport::ConnectionTexts get_connection_text() const override { return {}; }

    mutable _kiv::proto::KivpSessionProperties properties;
    std::atomic<bool> aborted = false;
    std::atomic<int> wakeups = 0;
};

/// A handler that has nothing to negotiate.
template <class Base>
class Silent : public _kiv::ipc::RefusesTransfer<"test::Silent", Base> {
public:
    using Message = _kiv::proto::msg::KivpMessage;
    using Silent::RefusesTransfer::RefusesTransfer;

    void on_next_req_msg(Message&, int) override {}
    bool has_next_req_msg(int) override { return false; }
    void pre_msg_completed(Message&, int) override {}
    void on_msg_completed(Message&, int) override {}
    void pre_msg_failed(Message&, int) override {}
    void on_msg_failed(Message&, int) override {}
    void pre_msg_notified(Message&, int) override {}
    void on_msg_notified(Message&, int) override {}
};

}  // namespace test

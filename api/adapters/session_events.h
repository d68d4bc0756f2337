#pragma once

#include "api/adapters/adapter.h"
#include "auth/interaction/notifications.h"
#include "kiv/evt/session.h"

namespace kiv::_mod {

namespace notice = _kiv::proto::interaction;

namespace evt {

class KivConnectionEventAPI final : public kiv::evt::session::KivConnectionEvent {
public:
    void set(const notice::KivpHostnameResolutionEvent& event);
    void set(const notice::KivpConnectionEvent& event);
};

class KivAuthenticationEventAPI final : public kiv::evt::session::KivAuthenticationEvent {
public:
    /// Does without the pass phrase when that cannot be copied.
    void set(const notice::KivpAuthenticationEvent& event);
};

class KivSessionEventAPI final : public kiv::evt::session::KivSessionEvent {
public:
    void set(const notice::KivpSessionEvent& event);
};

class KivOperationEventAPI final : public kiv::evt::session::KivOperationEvent {
public:
    void set(const notice::KivpOperationEvent& event, Reason reason = 0) noexcept;
    void set(const _kiv::proto::msg::KivpMessage& message);
};

}  // namespace evt

class KivpConnectionEventListenerAPI final
    : public Adapter<"kiv::_mod::KivpConnectionEventListenerAPI", KivpConnectionEventListenerAPI,
                     kiv::evt::session::KivConnectionEventListener, notice::listener::KivpConnectionEventListener,
                     notice::listener::KivpHostnameResolutionEventListener> {
    using Listener = kiv::evt::session::KivConnectionEventListener;
    using Event = evt::KivConnectionEventAPI;
    using Resolution = notice::KivpHostnameResolutionEvent;
    using Step = notice::KivpConnectionEvent;

public:
    using Adapter::Adapter;

    void on_resolving(const Resolution& event) override { raise<Event>(&Listener::on_resolving, event); }
    void on_resolved(const Resolution& event) override {
        raise<Event>(event.get_result() == 0 ? &Listener::on_resolved : &Listener::on_resolve_failed, event);
    }

    void on_connect_started(const Step& event) override { raise<Event>(&Listener::on_socket_creating, event); }
    void on_socket_created(const Step&) override {}
    void on_socket_opened(const Step&) override {}
    void on_socket_setup(const Step& event) override { raise<Event>(&Listener::on_socket_set_up, event); }
    void on_connecting(const Step& event) override { raise<Event>(&Listener::on_connecting, event); }
    void on_connected(const Step& event) override { raise<Event>(&Listener::on_connected, event); }
    void on_connect_failed(const Step& event) override { raise<Event>(&Listener::on_connect_failed, event); }
    void on_closing(const Step& event) override { raise<Event>(&Listener::on_closing, event); }
    void on_closed(const Step& event) override { raise<Event>(&Listener::on_closed, event); }
};

class KivpAuthenticationEventListenerAPI final
    : public Adapter<"kiv::_mod::KivpAuthenticationEventListenerAPI", KivpAuthenticationEventListenerAPI,
                     kiv::evt::session::KivAuthenticationEventListener,
                     notice::listener::KivpAuthenticationEventListener> {
    using Listener = kiv::evt::session::KivAuthenticationEventListener;
    using Event = evt::KivAuthenticationEventAPI;
    using Step = notice::KivpAuthenticationEvent;

public:
    using Adapter::Adapter;

    void on_authenticating(const Step& event) override { raise<Event>(&Listener::on_begin, event); }
    void on_authenticated(const Step& event) override { raise<Event>(&Listener::on_succeeded, event); }
    void on_authentication_failed(const Step& event) override { raise<Event>(&Listener::on_failed, event); }
};

class KivpSessionEventListenerAPI final
    : public Adapter<"kiv::_mod::KivpSessionEventListenerAPI", KivpSessionEventListenerAPI,
                     kiv::evt::session::KivSessionEventListener, notice::listener::KivpSessionEventListener> {
    using Listener = kiv::evt::session::KivSessionEventListener;
    using Event = evt::KivSessionEventAPI;
    using Step = notice::KivpSessionEvent;

public:
    using Adapter::Adapter;

    void on_negotiating(const Step& event) override { raise<Event>(&Listener::on_connecting, event); }
    void on_established(const Step& event) override { raise<Event>(&Listener::on_established, event); }
    void on_failed(const Step& event) override { raise<Event>(&Listener::on_failed, event); }
    void on_closing(const Step& event) override { raise<Event>(&Listener::on_closing, event); }
    void on_closed(const Step& event) override { raise<Event>(&Listener::on_closed, event); }
};

class KivpOperationEventListenerAPI final
    : public Adapter<"kiv::_mod::KivpOperationEventListenerAPI", KivpOperationEventListenerAPI,
                     kiv::evt::session::KivOperationEventListener, notice::listener::KivpOperationEventListener,
                     notice::listener::KivpMessageEventListener> {
    using Listener = kiv::evt::session::KivOperationEventListener;
    using Event = evt::KivOperationEventAPI;
    using Step = notice::KivpOperationEvent;
    using Message = notice::KivpMessageEvent;

public:
    using Adapter::Adapter;

    void on_op_negotiating(const Step& event) override { raise<Event>(&Listener::on_negotiating, event); }
    void on_op_negotiated(const Step& event) override { raise<Event>(&Listener::on_negotiated, event); }
    void on_op_rejected(const Step& event) override {
        raise<Event>(&Listener::on_negotiation_ended, event, event.get_status());
    }
    void on_op_loaded(const Step& event) override { raise<Event>(&Listener::on_started, event); }
    void on_op_unloaded(const Step& event) override { raise<Event>(&Listener::on_ended, event, event.get_status()); }

    void on_msg_outgoing(const Message& event) override {
        report(event, &Listener::on_data_delivered, &Listener::on_text_delivered);
    }
    void on_msg_sent(const Message& event) override { report(event, &Listener::on_data_sent, &Listener::on_text_sent); }
    void on_msg_send_failed(const Message& event) override {
        report(event, &Listener::on_data_send_failed, &Listener::on_text_send_failed);
    }
    void on_msg_received(const Message& event) override {
        report(event, &Listener::on_data_received, &Listener::on_text_received);
    }
    void on_msg_notified(const Message& event) override {
        report(event, &Listener::on_data_processed, &Listener::on_text_processed);
    }

private:
    using Operation = void (Listener::*)(const kiv::evt::session::KivOperationEvent&);

    void report(const Message& message, Operation for_data, Operation for_text) const;
};

}  // namespace kiv::_mod

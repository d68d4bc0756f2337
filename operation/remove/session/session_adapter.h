#pragma once

#include <algorithm>
#include <limits>

#include "operation/driver/driver.h"
#include "operation/driver/session/session_adapter.h"
#include "operation/remove/driver/session_link.h"

namespace _kiv::driver::remove::session {

// How both roles report the messages that they have in common.
proto::DriverResult report_sent(proto::msg::KivpMessage& message, ApplicationHandler& handler);
proto::DriverResult report_send_failed(proto::msg::KivpMessage& message, ApplicationHandler& handler);
void report_request(const char* source, proto::msg::KivpMessage& request, ApplicationHandler& handler);
/// True when the signal says that the peer will send nothing more.
bool report_signal(proto::msg::KivpMessage& signal, ApplicationHandler& handler);

/// What the adapters of both roles have in common. To the session an adapter is the operation's callbacks, and to the
/// driver its `Link`, whose common part `Base` implements; the driver in turn is its application `Handler`.
template <class Base, class Link, class Handler>
class RemoveSessionAdapter : public Base, public Link {
public:
    using Message = proto::msg::KivpMessage;

    /// Once. The driver also converts the paths.
    void set_application_handler(Handler& handler, Driver& converter) {
        if (this->has_driver())
            zelt::_rt::throw_internal_error(source_, "Application handler for removing function is already set.");
        converter_ = &converter;
        this->bind_driver(handler);
    }

    void set_max_size_once(std::uint64_t initial_size, std::uint64_t maximum_size) final {
        Base::set_max_size_once(initial_size);
        this->get_event_queue().offer_unit_size_setup_event(unit_size(initial_size), unit_size(maximum_size), kUnit);
    }
    void update_max_size(std::uint32_t size) final {
        Base::set_max_size_once(size);
        this->get_event_queue().offer_unit_size_event(size, kUnit);
    }

    proto::DriverResult message_sent(Message& message) final { return report_sent(message, this->require_driver()); }
    proto::DriverResult message_send_failed(Message& message) final {
        return report_send_failed(message, this->require_driver());
    }
    proto::DriverResult message_received(Message& message) final {
        Handler& handler = this->wait_for_driver();
        if (message.get_kind() == file_kind_received_) {
            receive_file_message(message, handler);
        } else if (message.is_request()) {
            receive_request(message, handler);
        } else if (message.is_signal_message()) {
            if (report_signal(message, handler))
                this->set_no_more_msgs_received();
        } else {
            return message.is_text_block() ? proto::DriverResult::kTextBlockRefused
                                           : proto::DriverResult::kNotSupported;
        }
        return proto::DriverResult::kDone;
    }

protected:
    /// Entries count as headers: a remove carries no contents.
    static constexpr auto kUnit = proto::evt::UnitSizeType::kHeader;

    RemoveSessionAdapter(const char* source, typename Base::Options options, proto::msg::MessageKind file_kind_received)
        : Base(source, options), source_(source), file_kind_received_(file_kind_received) {}

    /// Hands the message's entries to the handler, then tells it that the message has ended.
    virtual void receive_file_message(Message& message, Handler& handler) = 0;
    virtual void receive_request(Message& request, Handler& handler) { report_request(source_, request, handler); }

    Driver& get_converter() const {
        this->require_driver();
        return *converter_;
    }

private:
    static std::uint32_t unit_size(std::uint64_t size) noexcept {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
    }

    void on_transport_lost() final { this->require_driver().on_transport_lost(); }

    const char* const source_;
    const proto::msg::MessageKind file_kind_received_;
    Driver* converter_ = nullptr;
};

}  // namespace _kiv::driver::remove::session

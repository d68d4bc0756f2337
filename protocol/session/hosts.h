#pragma once

// The two faces of the session handler: all that channels may ask of it, and all that operations may.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "auth/interaction/notifications.h"
#include "product/services/protocol_version.h"
#include "protocol/base/reason.h"
#include "protocol/messages/message_slots.h"
#include "transport/socket/backend.h"

namespace _kiv::proto {

class KivpSessionChannelHandler;
class KivpSessionPauseHandler;
class KivpSessionPrimaryChannel;
class KivpSessionProperties;

namespace evt {
class KivpEvent;
}
namespace filter {
class KivpSessionChannelBondingFilter;
}
namespace msg::filter {
class KivpMessageDecryptionFilter;
class KivpMessageEncryptionFilter;
}  // namespace msg::filter

/// What both ends of a connection compute alike, and an authenticating cipher binds its messages to.
using KivpChannelContext = std::array<std::uint8_t, 8>;

/// What channels and operations both need of their session. Any thread may call it.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    virtual KivpSessionProperties& get_properties() const = 0;
    virtual bool is_server_side() const = 0;
    /// Null when nobody listens.
    virtual interaction::listener::KivpMessageEventListener* get_msg_event_listener() const = 0;
    /// Tells that listener of a message that was put into its slot.
    void report_outgoing(const msg::KivpMessage& message) const {
        if (auto* const listener = get_msg_event_listener())
            listener->on_msg_outgoing(interaction::KivpMessageEvent(&message));
    }

    /// Ends the session's work with this reason. Only the first that is not 0 counts.
    virtual void abort(Reason reason) = 0;
    virtual bool is_aborted() const = 0;

    /// Ends the current or the next `wait_for_op`. Whoever makes a message ready to be taken must call this, as must
    /// whoever ends the sending of an operation or stops the waiting thread. Cheap, and safe under any lock.
    virtual void wake_sender() noexcept = 0;

    /// Whether the negotiation has left its encryption and decryption filters, whose sequences have begun already.
    virtual bool has_secure_filters() const = 0;
};

/// The session as its channels, their filter stages and the event thread see it.
class ChannelHost : public virtual SessionHost {
public:
    virtual KivpSessionChannelHandler& get_channel_handler() const = 0;
    virtual KivpSessionPauseHandler& get_pause_handler() = 0;
    virtual KivpSessionPrimaryChannel& get_primary_channel() const = 0;
    /// Null unless the session has secondary channels.
    virtual filter::KivpSessionChannelBondingFilter* get_bonding_filter() const { return nullptr; }

    /// Fills the slots, which are empty, with what is to be sent next, and returns how many. One thread at a time.
    virtual std::size_t take_next_msgs(msg::MessageSlots& slots) = 0;
    /// For the thread that takes the messages, when there were none. Returns as soon as there may be some, or
    /// `can_close_transport` may have changed.
    virtual void wait_for_op(std::chrono::microseconds longest) = 0;
    /// For a message, never an envelope, that was written. A signal without an operation sequence aborts the session.
    virtual void msg_sent(msg::KivpMessage& message) = 0;
    virtual void msg_send_failed(msg::KivpMessage& message) = 0;

    /// Hands a received message, never an envelope, to its operation and returns when that has dealt with it.
    virtual void notify_msg(msg::KivpMessage& message) = 0;
    /// No further message will be notified.
    virtual void on_end_of_receiving() = 0;

    /// The last operation has exchanged its FINs, or the session is aborted and has nothing left to send.
    virtual bool can_close_transport() = 0;
    /// The session is not aborted, and an operation cannot end without more from the peer.
    virtual bool is_input_awaited() = 0;
    /// Tells the operations, then aborts the session.
    virtual void on_transport_failure(Reason reason) noexcept = 0;

    // The primary channel's filters, which stay the session's; null when messages travel in the clear.
    virtual msg::filter::KivpMessageEncryptionFilter* setup_secure_msg_filter() = 0;
    virtual msg::filter::KivpMessageDecryptionFilter* get_decryption_filter() = 0;
    // For a channel that makes filters of its own. The key is empty when none was exchanged.
    virtual zelt::ByteView get_data_key() const = 0;
    virtual KivpChannelContext get_channel_context() const = 0;

    /// The next event that an operation wants performed, or null. It goes back through `give_driver_event`.
    virtual std::unique_ptr<evt::KivpEvent> take_driver_event() = 0;
    virtual void give_driver_event(std::unique_ptr<evt::KivpEvent> event) = 0;
    virtual void give_unit_size_event(const evt::KivpEvent& event) = 0;
};

/// The session as its operation manager, its operations and their negotiation interceptors see it.
class OperationHost : public virtual SessionHost {
public:
    /// Has those who wait for an operation's answer, for its completion or for the next operation look again. The
    /// session calls it after every request, response and signal; others call it for a change on their own thread.
    /// No lock of the operation manager or of an operation may be held.
    virtual void notify_state_changed() noexcept = 0;

    /// False once the session is aborted, or its last operation has exchanged its FINs.
    virtual bool may_continue() = 0;
    virtual bool has_no_further_op() const = 0;

    virtual bool is_negotiation_finished() const = 0;
    virtual bool is_established() const = 0;
    /// The first failure that the negotiation has recorded; 0 while there is none.
    virtual Reason get_nego_result() const = 0;
    /// The login has failed, and the negotiation has yet to record that as its result.
    virtual bool is_nego_pending() const = 0;
    /// Whether an operation's data may go into the next negotiation message: it will be encrypted, or both sides have
    /// agreed that nothing is. Never after a failure.
    virtual bool is_message_protection_ready() const = 0;

    // The getters of these three pairs throw `ZeltIllegalStateException` before their version is known.
    virtual bool has_negotiating_version() const = 0;
    virtual version::Version get_negotiating_version() const = 0;
    virtual bool has_validated_version() const = 0;
    virtual version::Version get_validated_version() const = 0;
    /// The version to speak with the peer: the one being negotiated or, until there is one, that of its messages.
    virtual bool is_peer_proto_ver_known() const = 0;
    virtual version::Version get_peer_proto_ver() const = 0;

    /// Of the primary channel.
    virtual transport::ConnectionTexts get_connection_text() const = 0;
};

}  // namespace _kiv::proto

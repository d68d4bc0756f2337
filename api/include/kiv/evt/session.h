#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kiv/evt/event.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::evt::session {

class KivConnectionEvent : public KivEvent {
    /// The host name while it is resolved; the numeric address after that.
    KIV_READING(std::string, get_address, address_);
    KIV_READING(std::uint16_t, get_port, port_);
    /// What `getaddrinfo` returned, or the `errno` of the step that failed.
    KIV_READING(std::uint32_t, get_error, error_);
    // Of the TLS under a secure WebSocket; otherwise empty.
    KIV_READING(std::string, get_cipher_name, cipher_name_);
    KIV_READING(std::string, get_cipher_description, cipher_description_);
};

class KivConnectionEventListener : public KivEventListener {
public:
    virtual void on_resolving(const KivConnectionEvent& event) = 0;
    virtual void on_resolved(const KivConnectionEvent& event) = 0;
    virtual void on_resolve_failed(const KivConnectionEvent& event) = 0;
    virtual void on_socket_creating(const KivConnectionEvent& event) = 0;
    virtual void on_socket_set_up(const KivConnectionEvent& event) = 0;
    virtual void on_connecting(const KivConnectionEvent& event) = 0;
    virtual void on_connected(const KivConnectionEvent& event) = 0;
    virtual void on_connect_failed(const KivConnectionEvent& event) = 0;

    // Never raised.
    virtual void on_closing(const KivConnectionEvent& event) = 0;
    virtual void on_closed(const KivConnectionEvent& event) = 0;
};

class KivAuthenticationEvent : public KivEvent {
public:
    /// Null when none was used. It is wiped with the event.
    const char* get_passphrase() const noexcept { return passphrase_ ? passphrase_->get().c_str() : nullptr; }

    KIV_READING(std::string, get_remote_host, remote_host_);
    KIV_READING(std::string, get_username, username_);
    KIV_READING(Reason, get_result, result_);

protected:
    std::optional<_prop::WipedText> passphrase_;
};

class KivAuthenticationEventListener : public KivEventListener {
public:
    /// Only the remote host is set.
    virtual void on_begin(const KivAuthenticationEvent& event) = 0;
    virtual void on_succeeded(const KivAuthenticationEvent& event) = 0;
    virtual void on_failed(const KivAuthenticationEvent& event) = 0;
};

/// The texts are empty until they are known.
class KivSessionEvent : public OutcomeEvent {
    KIV_READING(std::string, get_key_description, key_description_);
    /// "SHA256:" and the fingerprint of the server's key.
    KIV_READING(std::string, get_key_fingerprint, key_fingerprint_);
    /// The cipher and, when messages carry a MAC, "/" and its name.
    KIV_READING(std::string, get_security, security_);
};

class KivSessionEventListener : public KivEventListener {
public:
    virtual void on_connecting(const KivSessionEvent& event) = 0;
    virtual void on_established(const KivSessionEvent& event) = 0;
    virtual void on_failed(const KivSessionEvent& event) = 0;

    // Never raised.
    virtual void on_closing(const KivSessionEvent& event) = 0;
    virtual void on_closed(const KivSessionEvent& event) = 0;
};

/// About an operation it has a type and a reason; about a message, the bytes of its data and of its text.
class KivOperationEvent : public OutcomeEvent {
    KIV_READING(std::uint16_t, get_opseq, opseq_);
    KIV_READING(std::uint8_t, get_optype, optype_);
    KIV_READING(std::uint64_t, get_data_size, data_size_);
    KIV_READING(std::uint32_t, get_text_size, text_size_);
};

class KivOperationEventListener : public KivEventListener {
public:
    virtual void on_negotiating(const KivOperationEvent& event) = 0;
    virtual void on_negotiated(const KivOperationEvent& event) = 0;
    /// The operation ended before it was negotiated.
    virtual void on_negotiation_ended(const KivOperationEvent& event) = 0;
    virtual void on_started(const KivOperationEvent& event) = 0;
    /// Never raised.
    virtual void on_ending(const KivOperationEvent& event) = 0;
    virtual void on_ended(const KivOperationEvent& event) = 0;

    // A message with neither data nor text raises nothing.
    virtual void on_data_delivered(const KivOperationEvent& event) = 0;
    virtual void on_data_sent(const KivOperationEvent& event) = 0;
    virtual void on_data_send_failed(const KivOperationEvent& event) = 0;
    virtual void on_data_received(const KivOperationEvent& event) = 0;
    virtual void on_data_processed(const KivOperationEvent& event) = 0;
    virtual void on_text_delivered(const KivOperationEvent& event) = 0;
    virtual void on_text_sent(const KivOperationEvent& event) = 0;
    virtual void on_text_send_failed(const KivOperationEvent& event) = 0;
    virtual void on_text_received(const KivOperationEvent& event) = 0;
    virtual void on_text_processed(const KivOperationEvent& event) = 0;
};

}  // namespace kiv::evt::session

#include "kiv/detail/field_macros_end.h"

#pragma once

#include <memory>
#include <optional>

#include "auth/interaction/notifications.h"
#include "auth/key_exchange/protected_key_manager.h"
#include "product/services/protocol_version.h"
#include "protocol/session/channel/filter_pair.h"
#include "protocol/session/negotiation/secondary_channel_offer.h"
#include "protocol/session/properties/session_properties.h"

namespace _kiv::proto {

class KivpSessionHandler;

/// The state that both sides of a negotiation keep, and what it leaves to the running session: the outcome, the
/// version, the key and the pair of message filters. The session handler owns it. It changes only on the thread that
/// negotiates, before the session's own threads start.
///
///     server: WELCOME        RESPONSE            RESPONSE
///     client:         HELLO           REQUEST
///
/// The last two are encrypted when there is a key. A failure is recorded where it is found, and travels in the abort
/// body of this side's next message, which ends the negotiation.
class Negotiation {
public:
    Negotiation(const Negotiation&) = delete;
    Negotiation& operator=(const Negotiation&) = delete;
    virtual ~Negotiation();

    virtual bool is_server_side() const noexcept = 0;
    bool is_loopback() const noexcept { return keys_ == nullptr; }

    bool is_finished() const noexcept { return finished_; }
    bool is_established() const noexcept { return established_; }
    bool is_auth_failed() const noexcept { return auth_result_ == false; }
    Reason get_nego_abort_reason() const noexcept { return abort_reason_; }
    const std::optional<version::Version>& get_negotiating_version() const noexcept { return negotiating_version_; }
    const std::optional<version::Version>& get_validated_version() const noexcept { return validated_version_; }
    const SecondaryChannelOffer& get_secondary_channels() const noexcept { return secondary_channels_; }

    /// Ends the negotiation without a further message.
    void fail(Reason reason);

    bool is_message_protection_ready() const;
    /// For a sealed message that this side has no key to open. True when that is because the decisions make no
    /// session, which is then recorded as the reason for this side's next message.
    bool refuse_sealed_msg();
    zelt::ByteView get_data_key() const;
    /// Makes both filters, once, provided that there is a cipher and a key for it.
    void make_secure_msg_filters();
    msg::filter::KivpMessageEncryptionFilter* get_encryption_filter() const noexcept {
        return filters_.encryption.get();
    }
    msg::filter::KivpMessageDecryptionFilter* get_decryption_filter() const noexcept {
        return filters_.decryption.get();
    }

protected:
    enum class Peer { kRemote, kInProcess };

    /// The congestion mode of a session for which none was decided.
    static constexpr std::uint16_t kFairCongestionMode = 1;

    Negotiation(KivpSessionHandler& session, Peer peer);

    /// The first reason stays.
    void set_abort_reason_on_nego(Reason reason);
    /// Takes the peer's version from the message. True, and the negotiation has failed, when the peer has given up.
    bool take_peer_abort(const msg::KivpMessage& message, const char* description);
    void note_incompatible_version();

    void finish_auth(bool success);
    void finish_neg(bool success);
    /// Whether the decisions make a session; the log tells why not.
    bool check_establishment();
    /// Why they do not, or null.
    const char* find_obstacle() const;
    bool is_key_exchange_done() const noexcept { return keys_ && keys_->is_key_exchange_done(); }

    /// Takes over the secondary channels that the last RESPONSE lists.
    void load_sch(const msg::KivpResponseMessage& response);

    KivpSessionHandler& session_;
    KivpSessionProperties& properties_;
    const std::unique_ptr<security::KivpProtectedKeyManager> keys_;
    std::optional<version::Version> negotiating_version_;
    std::optional<version::Version> validated_version_;
    /// A challenge has passed.
    bool auth_started_ = false;

private:
    virtual void on_auth_finished(bool success) = 0;
    virtual void on_finished() noexcept {}

    bool finished_ = false;
    bool established_ = false;
    Reason abort_reason_ = reason::kNone;
    std::optional<bool> auth_result_;
    std::optional<bool> establishment_ok_;
    SecondaryChannelOffer secondary_channels_;
    SecurityFilterPair filters_;
};

}  // namespace _kiv::proto

#include "protocol/session/negotiation/negotiation.h"

#include "protocol/filters/envelope/security_filters.h"
#include "protocol/messages/session/response.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/negotiation/decisions.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

}  // namespace

Negotiation::Negotiation(KivpSessionHandler& session, Peer peer)
    : session_(session),
      properties_(session.get_properties()),
      keys_(peer == Peer::kRemote ? security::KivpProtectedKeyManager::create() : nullptr) {}

Negotiation::~Negotiation() = default;

void Negotiation::fail(Reason reason) {
    set_abort_reason_on_nego(reason);
    finish_neg(false);
}

void Negotiation::set_abort_reason_on_nego(Reason reason) {
    if (abort_reason_ != reason::kNone) {
        zelt_log_debug(kSource, "set_abort_reason_on_nego skipped [already_set] (%04X).", abort_reason_);
        return;
    }
    abort_reason_ = reason;
    zelt_log_debug(kSource, "set_abort_reason_on_nego error set (%04X).", reason);
}

bool Negotiation::take_peer_abort(const msg::KivpMessage& message, const char* description) {
    properties_.set_peer_proto_ver(message.get_protocol_version());
    if (!reason::is_error(message.get_abort_reason()))
        return false;
    fail(message.get_abort_reason());
    zelt_log_info(kSource, "%s on negotiation has an error. So it was finished in failure.", description);
    return true;
}

void Negotiation::note_incompatible_version() {
    set_abort_reason_on_nego(reason::kIncompatibleProtocolVersion);
    zelt_log_info(kSource, "Incompatible protocol version is detected.");
}

void Negotiation::finish_auth(bool success) {
    auth_result_ = success;
    zelt_log_debug(kSource, "finish_auth performed %d", success);
    on_auth_finished(success);
}

void Negotiation::finish_neg(bool success) {
    on_finished();
    finished_ = true;
    // After a failure too, for the sake of what it logs.
    established_ = check_establishment() && success;
    if (established_)
        properties_.set_negotiated_proto_ver(negotiating_version_.value());
    zelt_log_debug(kSource, "finish_neg negotiated %d, %02x", established_, properties_.get_negotiated_proto_ver());
}

bool Negotiation::check_establishment() {
    if (!establishment_ok_) {
        const char* const obstacle = find_obstacle();
        if (obstacle && !is_auth_failed())
            zelt_log_info(kSource, "%s", obstacle);
        establishment_ok_ = obstacle == nullptr;
    }
    return *establishment_ok_;
}

const char* Negotiation::find_obstacle() const {
    const CipherSpec cipher = properties_.get_cipher_spec();
    if (cipher.cipher == 0)
        return "You could not decide a cipher for communication security including plain mode.";
    if (is_loopback())
        return nullptr;
    if (decisions::lacks_secure_digest(cipher, properties_.get_digest_spec()))
        return "A cipher is available, but any secure message digest for it is not available.";
    if (decisions::is_cryptographic(cipher) && !is_key_exchange_done())
        return "A cipher is chosen, but no protection key for session messages was setup.";
    return nullptr;
}

bool Negotiation::is_message_protection_ready() const {
    return abort_reason_ == reason::kNone && !is_auth_failed() && !find_obstacle();
}

bool Negotiation::refuse_sealed_msg() {
    if (get_decryption_filter() || !find_obstacle())
        return false;
    set_abort_reason_on_nego(reason::kNegotiationFailed);
    return true;
}

zelt::ByteView Negotiation::get_data_key() const {
    return is_key_exchange_done() ? keys_->resolve_token_decryption_key() : zelt::ByteView();
}

void Negotiation::make_secure_msg_filters() {
    if (filters_.encryption || is_loopback() || !decisions::is_cryptographic(properties_.get_cipher_spec()) ||
        find_obstacle())
        return;
    filters_ = SecurityFilterPair::create(kSource, session_);
    zelt_log_debug(kSource, "setup_secure_msg_filter done.");
}

void Negotiation::load_sch(const msg::KivpResponseMessage& response) {
    zelt_log_debug(kSource, "load_sch (%d, %zu) ...", response.has_session_properties(),
                   response.get_session_properties_secondary_channel_option_count());
    secondary_channels_ = SecondaryChannelOffer::read(response);
    if (!secondary_channels_.identifier)
        return;
    session_.get_channel_handler().on_sess_id_loaded(secondary_channels_.identifier->get_bytes());
    session_.create_sch_cluster(secondary_channels_);
}

}  // namespace _kiv::proto

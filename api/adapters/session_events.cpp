#include "api/adapters/session_events.h"

#include "protocol/messages/file/data_chunk.h"
#include "protocol/messages/file/text_block.h"

namespace kiv::_mod {
namespace {

namespace msg = _kiv::proto::msg;

std::uint64_t data_size_of(const msg::KivpMessage& message) {
    if (const auto* single = dynamic_cast<const msg::KivpSingleDataChunkMessage*>(&message))
        return single->get_data_chunk_data_length();
    std::uint64_t size = 0;
    if (const auto* multiple = dynamic_cast<const msg::KivpMultipleDataChunkMessage*>(&message))
        for (const auto& chunk : *multiple)
            size += chunk.get_slice_data_chunk_data_length();
    return size;
}

std::uint32_t text_size_of(const msg::KivpMessage& message) {
    std::size_t size = 0;
    if (const auto* single = dynamic_cast<const msg::KivpSingleTextBlockMessage*>(&message))
        size = single->get_text_block_byte_count();
    if (const auto* multiple = dynamic_cast<const msg::KivpMultipleTextBlockMessage*>(&message))
        for (const auto& block : *multiple)
            size += block.get_text_block_text_size();
    return static_cast<std::uint32_t>(size);
}

}  // namespace

namespace evt {

void KivConnectionEventAPI::set(const notice::KivpHostnameResolutionEvent& event) {
    address_ = event.get_host_name();
    port_ = event.get_port();
    error_ = event.get_result();
}

void KivConnectionEventAPI::set(const notice::KivpConnectionEvent& event) {
    address_ = event.get_address();
    port_ = event.get_port();
    error_ = event.get_errno();
    cipher_name_ = event.get_wss_cipher_name();
    cipher_description_ = event.get_wss_cipher_desc();
}

void KivAuthenticationEventAPI::set(const notice::KivpAuthenticationEvent& event) {
    remote_host_ = event.get_remote_host();
    username_ = event.get_user_name();
    result_ = event.get_result();
    try {
        if (const auto& passphrase = event.get_passphrase())
            passphrase_.emplace(passphrase->view());
    } catch (...) {
        zelt::_rt::report_current_exception("kiv::_mod::evt::KivAuthenticationEventAPI");
    }
}

void KivSessionEventAPI::set(const notice::KivpSessionEvent& event) {
    reason_ = event.get_reason();
    key_description_ = event.get_host_key_description();
    key_fingerprint_ = event.get_host_key_fingerprint();
    security_ = event.get_security_description();
}

void KivOperationEventAPI::set(const notice::KivpOperationEvent& event, Reason reason) noexcept {
    opseq_ = event.get_opseq();
    optype_ = event.get_op_type();
    reason_ = reason;
}

void KivOperationEventAPI::set(const msg::KivpMessage& message) {
    opseq_ = message.get_operation_sequence();
    data_size_ = data_size_of(message);
    text_size_ = text_size_of(message);
}

}  // namespace evt

void KivpOperationEventListenerAPI::report(const Message& message, Operation for_data, Operation for_text) const {
    if (!target_ || !message.get_message())
        return;
    Event event;
    event.set(*message.get_message());
    if (event.get_data_size() > 0)
        (target_->*for_data)(event);
    else if (event.get_text_size() > 0)
        (target_->*for_text)(event);
}

}  // namespace kiv::_mod

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "product/services/ipc/shared_data.h"
#include "protocol/session/properties/settings.h"
#include "runtime/core/bytes.h"
#include "transport/bandwidth/settings.h"

namespace _kiv::proto {

class KivpSessionChannel;

/// Follows the lives of a session's channels. The session handler owns it. It is called on whichever thread takes the
/// step, and must not throw.
class KivpSessionChannelHandler : public ipc::KivInterProcessSharedData {
public:
    using Address = SecondaryChannelAddress;
    using Channel = KivpSessionChannel;
    using Failure = zelt::_rt::ZeltException;

    virtual void on_authentication_completed(const std::string& user_name) = 0;
    virtual void on_sess_id_loaded(zelt::ByteView identifier) = 0;

    // Secondary channels, from the list in the negotiation's response to their own negotiation.
    virtual void on_sch_loaded(std::uint32_t options, const Address& address) = 0;
    virtual void on_sch_registered(const Channel& channel, const Address& address) = 0;
    virtual void on_connected(const Channel& channel) = 0;
    virtual void on_connect_failed(const Channel& channel, const Failure& failure) = 0;
    virtual void on_transport_bind_validated(const Channel& channel) = 0;
    /// False refuses the connection.
    virtual bool can_bind_transport(const Channel& channel, const Address& address) = 0;
    virtual void on_transport_bound(const Channel& channel, const Address& address) = 0;
    virtual void on_transport_unbound(const Channel& channel, const Address& address) = 0;
    virtual void on_negotiated(const Channel& channel) = 0;
    virtual void on_negotiate_failed(const Channel& channel, const Failure& failure) = 0;

    // The life of any channel.
    virtual void on_setup(const Channel& channel) = 0;
    virtual void on_setup_failed(const Channel& channel, const Failure& failure) = 0;
    virtual void on_started(const Channel& channel) = 0;
    virtual void on_start_failed(const Channel& channel, const Failure& failure) = 0;
    virtual void on_shutting_down(const Channel& channel) = 0;
    virtual void on_shutdown(const Channel& channel) = 0;
    virtual void on_shutdown_failed(const Channel& channel, const Failure& failure) = 0;
    virtual void on_joined(const Channel& channel) = 0;

    // Its settings.
    virtual void on_transport_timeout_set(const Channel& channel, std::uint32_t seconds) = 0;
    virtual void on_bwmgt_set(const Channel& channel, const transport::BandwidthSettings& settings) = 0;
    virtual void on_transport_stat_recording_setup(const Channel& channel, const std::string& description) = 0;
    virtual void on_can_send_content_disabled(const Channel& channel) = 0;
    virtual void on_xarn_cong_ctrl_modified(const Channel& channel, const char* mode) = 0;

    /// No channel reports this.
    virtual void on_reserved() {}
};

/// Logs each step, and lets no connection bind.
class KivpSessionChannelDefaultHandler : public KivpSessionChannelHandler {
public:
    static std::unique_ptr<KivpSessionChannelDefaultHandler> create() {
        return std::make_unique<KivpSessionChannelDefaultHandler>();
    }

    // Both throw `KivInterProcessException`.
    void write_to_filter(ipc::KivInterProcessIOFilter& filter) const override;
    void read_from_filter(ipc::KivInterProcessIOFilter& filter) override;

    void on_authentication_completed(const std::string& user_name) override;
    void on_sess_id_loaded(zelt::ByteView identifier) override;

    void on_sch_loaded(std::uint32_t options, const Address& address) override;
    void on_sch_registered(const Channel& channel, const Address& address) override;
    void on_connected(const Channel& channel) override;
    void on_connect_failed(const Channel& channel, const Failure& failure) override;
    void on_transport_bind_validated(const Channel& channel) override;
    bool can_bind_transport(const Channel& channel, const Address& address) override;
    void on_transport_bound(const Channel& channel, const Address& address) override;
    void on_transport_unbound(const Channel& channel, const Address& address) override;
    void on_negotiated(const Channel& channel) override;
    void on_negotiate_failed(const Channel& channel, const Failure& failure) override;

    void on_setup(const Channel& channel) override;
    void on_setup_failed(const Channel& channel, const Failure& failure) override;
    void on_started(const Channel& channel) override;
    void on_start_failed(const Channel& channel, const Failure& failure) override;
    void on_shutting_down(const Channel& channel) override;
    void on_shutdown(const Channel& channel) override;
    void on_shutdown_failed(const Channel& channel, const Failure& failure) override;
    void on_joined(const Channel& channel) override;

    void on_transport_timeout_set(const Channel& channel, std::uint32_t seconds) override;
    void on_bwmgt_set(const Channel& channel, const transport::BandwidthSettings& settings) override;
    void on_transport_stat_recording_setup(const Channel& channel, const std::string& description) override;
    void on_can_send_content_disabled(const Channel& channel) override;
    void on_xarn_cong_ctrl_modified(const Channel& channel, const char* mode) override;
};

}  // namespace _kiv::proto

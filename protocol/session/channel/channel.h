#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/filters/bonding_filter.h"
#include "protocol/messages/transport_statistics.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/channel/filter_pair.h"
#include "protocol/session/hosts.h"
#include "transport/local_loopback.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::proto {

class ChannelPipeline;

/// Bits per second while working on data chunks; 0 for a stage that the channel does not have.
struct FilterRates {
    float send = 0;
    float encryption = 0;
    float compression = 0;
};

/// One connection of a session, with the threads that move its messages. The thread that drives the session sets it
/// up, starts it, shuts it down or aborts it, and joins it. Destroying one whose threads still run closes its transport
/// and ends them, so all that they call in the session must outlive it.
class KivpSessionChannel : public filter::BondedChannel {
public:
    KivpSessionChannel(const KivpSessionChannel&) = delete;
    KivpSessionChannel& operator=(const KivpSessionChannel&) = delete;
    ~KivpSessionChannel() override;

    /// 0 for the primary channel.
    std::uint16_t get_channel_id() const noexcept { return id_; }
    virtual bool is_primary() const noexcept = 0;
    bool is_server_side() const noexcept { return server_side_; }
    bool is_bonded() const noexcept { return bonding_ != nullptr; }
    bool can_send_header() const noexcept final { return can_send_header_; }
    bool can_send_content() const noexcept final { return can_send_content_; }
    bool get_encryption() const noexcept;
    bool get_compression() const noexcept;

    // It has an end point over a socket, a loopback peer, or neither.
    bool has_end_point() const noexcept { return end_point_ != nullptr; }
    transport::KivtTxCtrlEndPoint* get_end_point() const noexcept { return end_point_.get(); }
    bool is_loopback() const noexcept { return loopback_ != nullptr; }
    transport::KivtLocalLoopback* get_loopback() const noexcept { return loopback_; }
    /// Whichever of the two it has, or null.
    transport::KivtEndPoint* find_transport() const noexcept;

    bool is_tcp_bound() const { return end_point_ && end_point_->is_tcp_bound(); }
    bool is_xarn_bound() const { return end_point_ && end_point_->is_xarn_bound(); }
    bool is_ws_bound() const { return end_point_ && end_point_->is_ws_bound(); }
    int get_tcp_socket() const { return end_point_ ? end_point_->get_tcp_socket() : -1; }
    int get_xarn_socket() const { return end_point_ ? end_point_->get_xarn_socket() : -1; }
    int get_ws_socket() const { return end_point_ ? end_point_->get_ws_socket() : -1; }
    transport::ConnectionTexts get_connection_text() const;

    void set_bwmgt(const transport::BandwidthSettings& settings);
    transport::BandwidthSettings get_bwmgt() const;
    /// `seconds` is the longest stall, 0 for any; `specified` the longest single wait, 0 to derive it.
    void set_transport_timeout(std::uint32_t seconds, std::uint32_t specified);
    std::uint32_t get_transport_timeout() const { return end_point_ ? end_point_->get_timeout() : 0; }
    void set_xarn_cong_mode(std::string_view name);

    void start_recording(std::chrono::seconds interval, const util::KivuStatisticsRecorderParameters& parameters);
    bool is_recording() const noexcept { return recording_; }
    std::chrono::seconds get_recording_interval() const;
    /// The time left is never 0, and never more than 128 ms.
    util::KivuStatisticsRecorder::Result record(bool force);
    /// What the recording was started with. Throws `ZeltIllegalStateException` before that.
    const util::KivuStatisticsRecorderParameters& get_statistics_listener() const;
    /// Adds this channel's bytes. Time, rates and limits have no sum: a record that has some gets them as unknown.
    void get_transport_statistics(msg::KivpTransportStatistics& statistics) const;
    FilterRates get_filter_rates() const noexcept;

    /// Makes the threads that the negotiation calls for.
    void setup();
    void start();
    /// With `close`, and unless in error, waits until the sender has finished and then closes the transport.
    void shutdown(bool close, transport::CloseOptions options = {});
    /// Tells the peer if it can be told, and aborts the session in any case.
    void abort(Reason reason);
    void join();
    /// Ends the threads at their next round, whatever is left, and leaves the transport open.
    void terminate_threads();
    /// Ends and joins the threads that still run, and closes the transport to do so.
    void teardown();
    bool is_joined() const noexcept { return joined_; }

    /// The peer's end of stream is near: from now on the receiver looks at the session between short waits.
    void set_eos_wait() final;
    /// Closes on the client side only; a server waits for its client to do so.
    void close_transport(transport::CloseOptions options);
    /// Gives up this process's copy of the socket.
    void just_close_transport();
    bool is_transport_closed() const { return end_point_ && end_point_->is_closed(); }

    /// For a bonded session: this channel has failed, or must end because one has. It waits for no thread, since it is
    /// called on one of them.
    void on_transport_failure(Reason reason, FailedChannel which) noexcept final;
    /// Ends the session as if a stage of this channel had failed.
    void on_run_failed(Reason reason) noexcept final;

protected:
    KivpSessionChannel(ChannelHost& host, std::uint16_t id, bool server_side);

    /// Calls `create_pipeline` with the security filters that this channel is to use.
    virtual void setup_filters() = 0;
    /// The filters, both or neither, outlive the threads.
    void create_pipeline(msg::filter::KivpMessageEncryptionFilter* encryption,
                         msg::filter::KivpMessageDecryptionFilter* decryption);
    /// The same with a pair of its own, made from the session's key when a cipher was negotiated.
    void create_pipeline_with_own_filters();
    /// The closing step of `shutdown`.
    void close_end_point(bool close, transport::CloseOptions options);

    void start_threads();
    void stop_threads();
    void join_threads();
    void mark_joined() noexcept { joined_ = true; }

    transport::KivtTxCtrlEndPoint& require_end_point() const;
    KivpSessionChannelHandler& channel_handler() const { return host_.get_channel_handler(); }
    std::string describe_recording() const;

    ChannelHost& host_;
    std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point_;
    transport::KivtLocalLoopback* loopback_ = nullptr;
    bool can_send_header_ = true;
    std::atomic<bool> can_send_content_ = true;

private:
    using Report = void (KivpSessionChannelHandler::*)(const KivpSessionChannel&);
    using FailureReport = void (KivpSessionChannelHandler::*)(const KivpSessionChannel&,
                                                              const zelt::_rt::ZeltException&);
    template <class Step>
    void take_step(Step step, Report done, FailureReport failed);
    void apply_xarn_cong_mode();
    void set_chbond_filter(filter::MessageSource& source, filter::MessageSink& sink) final;

    std::uint16_t id_;
    bool server_side_;
    std::atomic<bool> recording_ = false;
    std::atomic<bool> joined_ = false;
    filter::KivpSessionChannelBondingFilter* bonding_ = nullptr;
    SecurityFilterPair own_filters_;
    std::unique_ptr<ChannelPipeline> pipeline_;
};

/// For a client whose connection has ended before the server's first message.
[[noreturn]] void throw_no_welcome(zelt::_rt::Origin origin);

}  // namespace _kiv::proto

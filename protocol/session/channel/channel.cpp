#include "protocol/session/channel/channel.h"

#include <typeinfo>

#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/session/channel/pipeline.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/log.h"
#include "transport/xarn_congestion.h"

namespace _kiv::proto {
namespace {

namespace cipher_id = msg::_struct::body::cipher_id;
using msg::KivpTransportStatistics;
using msg::filter::KivpMessageDecryptionFilter;
using msg::filter::KivpMessageEncryptionFilter;
using std::chrono::microseconds;
using transport::BandwidthSettings;
using transport::congestion_name_of;
using transport::KivtEndPoint;
using util::KivuStatisticsRecorder;
using util::KivuStatisticsRecorderDefaultParameters;
using util::KivuStatisticsRecorderParameters;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalStateException;
using Handler = KivpSessionChannelHandler;

constexpr char kSource[] = "_kiv::proto::KivpSessionChannel";

/// Whoever samples the statistics also looks at the process's signals between two samples.
constexpr microseconds kLongestSamplePause{128'000};

}  // namespace

KivpSessionChannel::KivpSessionChannel(ChannelHost& host, std::uint16_t id, bool server_side)
    : host_(host), id_(id), server_side_(server_side) {}

KivpSessionChannel::~KivpSessionChannel() = default;

bool KivpSessionChannel::get_encryption() const noexcept {
    return pipeline_ && pipeline_->has_encryption();
}

bool KivpSessionChannel::get_compression() const noexcept {
    return pipeline_ && pipeline_->has_compression();
}

KivtEndPoint* KivpSessionChannel::find_transport() const noexcept {
    if (end_point_)
        return end_point_.get();
    return loopback_;
}

transport::KivtTxCtrlEndPoint& KivpSessionChannel::require_end_point() const {
    if (!end_point_)
        throw ZeltIllegalStateException(kSource);
    return *end_point_;
}

transport::ConnectionTexts KivpSessionChannel::get_connection_text() const {
    return end_point_ ? end_point_->get_connection_texts() : transport::ConnectionTexts{};
}

// A server reports its settings only once it knows what kind of channel the connection is.

void KivpSessionChannel::set_bwmgt(const BandwidthSettings& settings) {
    if (!end_point_)
        return;
    end_point_->set_bwmgt(settings);
    if (!server_side_)
        channel_handler().on_bwmgt_set(*this, settings);
}

BandwidthSettings KivpSessionChannel::get_bwmgt() const {
    return end_point_ ? end_point_->get_bwmgt() : BandwidthSettings{};
}

void KivpSessionChannel::set_transport_timeout(std::uint32_t seconds, std::uint32_t specified) {
    if (!end_point_)
        return;
    end_point_->set_timeout(seconds, specified);
    if (!server_side_)
        channel_handler().on_transport_timeout_set(*this, seconds);
}

void KivpSessionChannel::set_xarn_cong_mode(std::string_view name) {
    if (end_point_)
        end_point_->set_xarn_congestion_name(name);
}

void KivpSessionChannel::start_recording(std::chrono::seconds interval,
                                         const KivuStatisticsRecorderParameters& parameters) {
    if (!end_point_)
        return;
    if (typeid(parameters) == typeid(KivuStatisticsRecorderDefaultParameters)) {
        // The number gives each channel a file of its own.
        auto numbered = static_cast<const KivuStatisticsRecorderDefaultParameters&>(parameters);
        numbered.set_channel_number(id_);
        end_point_->start_recording(interval, numbered);
    } else {
        end_point_->start_recording(interval, parameters);
    }
    recording_ = true;
    if (!server_side_)
        channel_handler().on_transport_stat_recording_setup(*this, describe_recording());
}

std::string KivpSessionChannel::describe_recording() const {
    // Nothing is recorded until this channel starts it: most sessions are never recorded, and asking would throw.
    if (!recording_)
        return {};
    try {
        return require_end_point().get_statistics_path();
    } catch (const ZeltIllegalStateException&) {
        return {};  // The recorder has let its listener go.
    }
}

std::chrono::seconds KivpSessionChannel::get_recording_interval() const {
    return end_point_ ? end_point_->get_interval() : std::chrono::seconds(0);
}

KivuStatisticsRecorder::Result KivpSessionChannel::record(bool force) {
    auto result = end_point_ ? end_point_->record(force) : KivuStatisticsRecorder::Result{};
    if (result.time_left <= microseconds(0) || result.time_left > kLongestSamplePause)
        result.time_left = kLongestSamplePause;
    return result;
}

const KivuStatisticsRecorderParameters& KivpSessionChannel::get_statistics_listener() const {
    return require_end_point().get_statistics_parameters();
}

void KivpSessionChannel::get_transport_statistics(KivpTransportStatistics& statistics) const {
    const KivtEndPoint* transport = find_transport();
    if (!transport)
        return;
    constexpr std::int64_t kNoLimit = KivpTransportStatistics::kNoLimit;
    statistics.set({
        .elapsed = microseconds(statistics.get_elapsed() <= microseconds(0) ? transport->get_elapsed_usec() : 0),
        .tx_bytes = statistics.get_tx_bytes() + transport->get_tx_bytes(),
        .rx_bytes = statistics.get_rx_bytes() + transport->get_rx_bytes(),
        .tx_throughput = statistics.get_tx_throughput() <= 0 ? transport->get_avg_tx_throughput() : 0,
        .rx_throughput = statistics.get_rx_throughput() <= 0 ? transport->get_avg_rx_throughput() : 0,
        .tx_limit = end_point_ && statistics.get_tx_limit() < 1 ? end_point_->get_send_limit() : kNoLimit,
        .rx_limit = end_point_ && statistics.get_rx_limit() < 1 ? end_point_->get_recv_limit() : kNoLimit,
    });
}

FilterRates KivpSessionChannel::get_filter_rates() const noexcept {
    return pipeline_ ? pipeline_->get_filter_rates() : FilterRates{};
}

template <class Step>
void KivpSessionChannel::take_step(Step step, Report done, FailureReport failed) {
    try {
        step();
    } catch (const ZeltException& failure) {
        (channel_handler().*failed)(*this, failure);
        throw;
    }
    (channel_handler().*done)(*this);
}

void KivpSessionChannel::setup() {
    take_step([this] { setup_filters(); }, &Handler::on_setup, &Handler::on_setup_failed);
}

void KivpSessionChannel::create_pipeline(KivpMessageEncryptionFilter* encryption,
                                         KivpMessageDecryptionFilter* decryption) {
    if (pipeline_ || !find_transport())
        throw ZeltIllegalStateException(kSource);
    if ((encryption == nullptr) != (decryption == nullptr))
        throw KivpException(kSource);
    if (is_xarn_bound())
        apply_xarn_cong_mode();
    pipeline_ = std::make_unique<ChannelPipeline>(host_, *this, encryption, decryption);
    bonding_ = host_.get_bonding_filter();
    if (bonding_)
        bonding_->add_channel(*this);
    if (is_secondary())
        pipeline_->log_setup();
}

void KivpSessionChannel::set_chbond_filter(filter::MessageSource& source, filter::MessageSink& sink) {
    pipeline_->set_chbond_filter(source, sink);
}

void KivpSessionChannel::create_pipeline_with_own_filters() {
    // Before its filters are replaced under it.
    if (pipeline_)
        throw ZeltIllegalStateException(kSource);
    const CipherSpec cipher = host_.get_properties().get_cipher_spec();
    // A secondary channel has filters whenever the negotiation had, like the primary one that inherits those.
    const bool is_wanted = cipher.header_encrypt || cipher.content_encrypt || is_secondary();
    if (cipher.cipher > cipher_id::kPlain && is_wanted)
        own_filters_ = SecurityFilterPair::create(kSource, host_);
    create_pipeline(own_filters_.encryption.get(), own_filters_.decryption.get());
}

void KivpSessionChannel::apply_xarn_cong_mode() {
    const std::uint16_t requested = host_.get_properties().get_xarn_cong_mode_req();
    const std::uint16_t actual = host_.get_properties().get_xarn_cong_mode();
    if (requested != actual)
        zelt_log_info(kSource, "Your requested congestion mode of Xarn will not be used (requested=%s, actual=%s).",
                      congestion_name_of(requested), congestion_name_of(actual));
    // A client has connected with the mode that it asked for.
    if (actual != 0 && (server_side_ || requested != actual)) {
        end_point_->set_xarn_congestion(actual);
        channel_handler().on_xarn_cong_ctrl_modified(*this, congestion_name_of(actual));
    }
}

void KivpSessionChannel::start() {
    take_step([this] { start_threads(); }, &Handler::on_started, &Handler::on_start_failed);
}

void KivpSessionChannel::shutdown(bool close, transport::CloseOptions options) {
    channel_handler().on_shutting_down(*this);
    take_step([&] { close_end_point(close, options); }, &Handler::on_shutdown, &Handler::on_shutdown_failed);
}

void KivpSessionChannel::close_end_point(bool close, transport::CloseOptions options) {
    if (!end_point_)
        return;
    // An orderly close waits for the sender, and would wait for ever for one that never ran.
    if (!pipeline_ || !pipeline_->is_sending())
        end_point_->set_sender_finished();
    end_point_->close_if(close, options);
}

void KivpSessionChannel::abort(Reason reason) {
    if (KivtEndPoint* transport = find_transport())
        send_abort_signal(kSource, *transport, host_, reason);
    host_.abort(reason);
}

void KivpSessionChannel::join() {
    join_threads();
    mark_joined();
    if (bonding_)
        bonding_->on_channel_joined(*this);
    channel_handler().on_joined(*this);
}

void KivpSessionChannel::teardown() {
    if (pipeline_)
        pipeline_->teardown();
}

void KivpSessionChannel::start_threads() {
    if (!pipeline_)
        throw ZeltIllegalStateException(kSource);
    pipeline_->start();
}

void KivpSessionChannel::stop_threads() {
    if (pipeline_)
        pipeline_->stop();
}

void KivpSessionChannel::terminate_threads() {
    if (pipeline_)
        pipeline_->terminate();
}

void KivpSessionChannel::join_threads() {
    if (pipeline_)
        pipeline_->join();
}

void KivpSessionChannel::set_eos_wait() {
    if (end_point_ && pipeline_)
        end_point_->set_short_recv_timeout();
}

void KivpSessionChannel::close_transport(transport::CloseOptions options) {
    if (end_point_)
        end_point_->close_if(!server_side_, options);
}

void KivpSessionChannel::just_close_transport() {
    if (end_point_)
        end_point_->just_close();
}

void KivpSessionChannel::on_transport_failure(Reason reason, FailedChannel which) noexcept {
    if (which == FailedChannel::kThis) {
        zelt_log_info(kSource, "A channel on session is not working by transport failure (channel=%u, reason=0x%04X).",
                      id_, reason);
        if (bonding_)
            bonding_->on_channel_failure(reason);
        return;
    }
    try {
        // Marked first, so that the receiver does not take the close for a failure of its own.
        terminate_threads();
        close_transport({.in_error = true});
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    zelt_log_debug(kSource, "no_transport_work_anymore ch_shutdown [by_another_ch_fail] (channel=%u, reason=0x%04X).",
                   id_, reason);
}

void KivpSessionChannel::on_run_failed(Reason reason) noexcept {
    if (pipeline_)
        pipeline_->on_run_failed(reason);
}

void throw_no_welcome(zelt::_rt::Origin origin) {
    throw KivpException(origin,
                        "No welcome message from the server was received. The server might refuse your request to "
                        "connect subject to its admission control or access control list.",
                        reason::kNoWelcome);
}

}  // namespace _kiv::proto

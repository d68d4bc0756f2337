#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "api/adapters/adapter.h"
#include "kiv/stat/statistics.h"
#include "operation/endpoints/application_statistics.h"
#include "transport/statistics/listener.h"
#include "transport/statistics/tcp_statistics.h"
#include "transport/statistics/ws_statistics.h"
#include "transport/statistics/xarn_statistics.h"

namespace kiv::_mod {
namespace stat {

/// The zone's name points into the C library's memory, which a record must not depend on.
inline std::tm without_zone(std::tm time) noexcept {
    time.tm_zone = nullptr;
    return time;
}

/// Fills what the records of all transports have, from a sample whose deltas are computed.
template <class Record>
class TransportRecord : public Record {
public:
    void set(const _kiv::transport::SampleTime& time, const _kiv::transport::TransportCounters& sample) {
        this->description_ = sample.get_description();
        this->time_ = without_zone(time.local);
        this->time_usec_ = time.usec;
        this->elapsed_ = time.elapsed.count();
        this->tx_bytes_ = sample.get_tx_delta();
        this->rx_bytes_ = sample.get_rx_delta();
        this->acq_tx_bytes_ = sample.get_tx_acquire_delta();
        this->acq_rx_bytes_ = sample.get_rx_acquire_delta();
        this->tx_throughput_ = _kiv::transport::throughput_of(sample.get_tx_delta(), time.elapsed);
        this->rx_throughput_ = _kiv::transport::throughput_of(sample.get_rx_delta(), time.elapsed);
        this->avg_tx_throughput_ = sample.get_avg_tx_throughput();
        this->avg_rx_throughput_ = sample.get_avg_rx_throughput();
    }
};

template <class Record>
class StreamRecord final : public TransportRecord<Record> {
public:
    void set_link(const _kiv::transport::KivtSocketUtilStatistics& sample) noexcept {
        this->cwnd_ = sample.get_cwnd();
        this->rtt_ = sample.get_rtt();
        this->retrans_ = sample.get_retrans();
        this->rcv_space_ = sample.get_rcv_space();
        this->snd_mss_ = sample.get_snd_mss();
        this->rcv_mss_ = sample.get_rcv_mss();
    }
};

using KivTcpStatisticsAPI = StreamRecord<kiv::stat::KivTcpStatistics>;
using KivWsStatisticsAPI = StreamRecord<kiv::stat::KivWsStatistics>;

class KivXarnStatisticsAPI final : public TransportRecord<kiv::stat::KivXarnStatistics> {
public:
    void set_link(const _kiv::transport::KivtXarnUtilStatistics& sample) noexcept;
};

class KivApplicationStatisticsAPI final : public kiv::stat::KivApplicationStatistics {
public:
    void set(const _kiv::node::KivnApplicationStatistics& record);
};

}  // namespace stat

/// The listener of one transport. `Traits` are those of its recorder, and `Record` has `set_link` for its samples.
template <zelt::_rt::TypeText Name, class Traits, class Listener, class Record>
class TransportStatisticsAdapter final
    : public Adapter<Name, TransportStatisticsAdapter<Name, Traits, Listener, Record>, Listener,
                     _kiv::transport::StatisticsListener<typename Traits::Statistics>> {
    using Sample = typename Traits::Statistics;

public:
    using TransportStatisticsAdapter::Adapter::Adapter;

    std::string get_path() const override { return this->target_ ? this->target_->get_output_name() : std::string(); }

    bool setup(const _kiv::util::KivuStatisticsRecorderParameters&, const std::string& description) override {
        return this->target_ && this->target_->setup_recording(description);
    }

    void on_statistics(const _kiv::transport::SampleTime& time, const Sample& current, const Sample& previous,
                       bool force) override {
        if (!this->target_)
            return;
        Sample sample = current;
        sample.compute_deltas(previous);
        Traits::sample_link(sample);

        Record record;
        record.set(time, sample);
        record.set_link(sample);
        this->target_->on_statistics(record, force);
    }
};

using KivtSocketStatisticsListenerAPI =
    TransportStatisticsAdapter<"kiv::_mod::KivtSocketStatisticsListenerAPI", _kiv::transport::TcpStatisticsTraits,
                               kiv::stat::KivTcpStatisticsListener, stat::KivTcpStatisticsAPI>;
using KivtWebSocketStatisticsListenerAPI =
    TransportStatisticsAdapter<"kiv::_mod::KivtWebSocketStatisticsListenerAPI", _kiv::transport::WsStatisticsTraits,
                               kiv::stat::KivWsStatisticsListener, stat::KivWsStatisticsAPI>;
using KivtXarnStatisticsListenerAPI =
    TransportStatisticsAdapter<"kiv::_mod::KivtXarnStatisticsListenerAPI", _kiv::transport::XarnStatisticsTraits,
                               kiv::stat::KivXarnStatisticsListener, stat::KivXarnStatisticsAPI>;

class KivnApplicationStatisticsListenerAPI final
    : public Adapter<"kiv::_mod::KivnApplicationStatisticsListenerAPI", KivnApplicationStatisticsListenerAPI,
                     kiv::stat::KivApplicationStatisticsListener, _kiv::node::KivnApplicationStatisticsListener> {
public:
    using Adapter::Adapter;

    void on_app_stat(const _kiv::node::KivnApplicationStatistics& record) override {
        raise<stat::KivApplicationStatisticsAPI>(&kiv::stat::KivApplicationStatisticsListener::on_statistics, record);
    }
};

}  // namespace kiv::_mod

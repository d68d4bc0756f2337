#include "api/adapters/statistics.h"

#include <climits>
#include <tuple>

namespace kiv::_mod::stat {

void KivXarnStatisticsAPI::set_link(const _kiv::transport::KivtXarnUtilStatistics& sample) noexcept {
    cwnd_ = sample.get_cwnd();
    rtt_ = sample.get_rtt();
    retrans_ = sample.get_retrans();
    congestion_ = sample.get_congestion_count();
    mss_ = sample.get_mss();
    max_throughput_ = sample.get_max_throughput() * CHAR_BIT;
    long_ctx_wait_ = sample.get_long_ctx_wait();
    std::tie(value1_, value2_, value3_, value4_, value5_, value6_, value7_, value8_) =
        std::tuple_cat(sample.get_engine_extra());
}

void KivApplicationStatisticsAPI::set(const _kiv::node::KivnApplicationStatistics& record) {
    using _kiv::proto::version::KivpProtocolVersion;

    start_time_ = without_zone(record.start_time);
    end_time_ = without_zone(record.end_time);
    elapsed_ = record.elapsed.count();
    application_ = record.application;
    exit_ = record.exit_reason;
    remote_host_ = record.remote_host;
    user_ = record.user;
    total_bytes_ = record.total_bytes;
    payload_bytes_ = record.payload_bytes;
    files_ = record.files;
    directories_ = record.directories;
    encoding_ = record.encoding;
    security_ = record.security;
    compression_ = record.compression;
    proto_ = record.proto;
    local_ = record.local;
    foreign_ = record.foreign;
    pid_ = record.process_id;
    version_absent_ = !record.protocol_version;
    version_major_ = KivpProtocolVersion::major_of(record.protocol_version.value_or(0));
    version_minor_ = KivpProtocolVersion::minor_of(record.protocol_version.value_or(0));
}

}  // namespace kiv::_mod::stat

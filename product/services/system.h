#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pki/startup.h"
#include "product/services/accounts/login_policy.h"
#include "product/services/memory_manager.h"
#include "product/services/protocol_version.h"
#include "product/services/system_statistics.h"
#include "product/services/util/processor_affinity.h"
#include "runtime/core/std/log_files/output.h"

namespace _kiv::_rt {

/// What the system object needs of the layers above it. The code that starts the library sees them all, implements
/// this once and keeps the object alive until `KivSystem::teardown`.
class KivSystemLayers {
public:
    virtual ~KivSystemLayers() = default;

    virtual std::unique_ptr<proto::version::KivpProtocolVersionManager> create_version_manager(bool serving_side) = 0;

    /// Prepares the names of the WebSocket transport's TLS options.
    virtual void build_ssl_op_table() = 0;
    virtual void enable_xarn_verbose_log() = 0;

    /// The total-bandwidth managers: inbound, then outbound.
    virtual void setup_bandwidth(ProcessRole role) = 0;
    // These two go outbound, then inbound.
    virtual void print_bandwidth_state() = 0;
    virtual void teardown_bandwidth() = 0;
};

/// A client sets the first three and leaves the rest.
struct KivSystemSettings {
    std::uint32_t max_threads = 0;  ///< The processors that the process is bound to; 0 leaves it unbound.
    bool assign_udp_thread = false;
    bool xarn_verbose = false;

    uid_t min_uid = 1;
    gid_t min_gid = 1;
    ProcessRole role = {};
    bool service_mode = false;
    bool ignore_supplementary_groups = false;
    std::string instance_text = {};
    std::uint64_t memory_budget = std::numeric_limits<std::uint64_t>::max();  ///< Counts as 4 GiB - 1 at most.
    bool per_user_statistics = false;
    /// Null admits every login, and makes the minimum ids apply.
    std::unique_ptr<LoginPolicy> login_policy = {};
};

/// The process-wide services that all sessions share, reached through static operations. It is created by the first
/// library start and torn down by the last finish, while no session runs; in between any thread may use it.
///
/// Its settings count only on the serving side. In a client every flag reads false and memory comes straight from the
/// heap, with or without a system object. An operation that needs the object and finds none throws
/// `ZeltIllegalStateException`.
class KivSystem {
public:
    KivSystem() = default;
    virtual ~KivSystem();

    /// Does nothing when a system exists. A server may bring an `object` of its own class.
    static void create(KivSystemLayers& layers, KivSystemSettings settings = {},
                       std::unique_ptr<KivSystem> object = {});
    /// Leaves the shared records and deletes the system. Returns 0.
    static int teardown();

    // These two forget the system without tearing it down, as a forked process must with the one it inherited.
    static void reset();
    static void set_serving_side(bool serving_side);
    static bool is_serving_side() noexcept;

    static void set_host_charset_utf8();
    /// Throws `ZeltIllegalArgumentException` for an empty name and for a wide character set.
    static void set_host_charset(std::string_view name);
    static std::string get_host_charset();

    // See `KivMemoryManager`. A block goes back through `deallocate`, under the switches that it was taken under.
    static void* allocate(std::size_t size);
    static std::optional<void*> try_allocate(std::size_t size);
    static void deallocate(void* block);
    static bool reserve(std::uint32_t size);
    static void unreserve(std::uint32_t size);
    static void disable_memory_manager();

    /// After sessions have crashed: resets the memory budget and logs the shared records.
    static void reset_and_print_state();

    // Both throw `KivpIncompatibleProtocolVersionException`. See `KivpProtocolVersionManager`.
    static proto::version::VersionRange negotiate_protocol_version(proto::version::Version offered);
    static bool accept_protocol_version(proto::version::Version chosen);

    static bool select_transport_processor();
    static unsigned next_transport_processor();

    // Bytes that the bandwidth control granted and, in the "second" forms, bytes that the socket has moved.
    static void add_stat_tx(std::uint64_t bytes);
    static void add_stat_rx(std::uint64_t bytes);
    static void add_stat_tx_second(std::uint64_t bytes);
    static void add_stat_rx_second(std::uint64_t bytes);

    static bool is_service_mode();
    static bool is_multi_process();
    static bool is_primary_process();
    static bool is_per_user_statistics();
    static std::optional<std::string> get_instance_text();
    // These two throw in a client.
    static uid_t get_min_uid();
    static gid_t get_min_gid();

    // Null unless a server's own class gives one.
    static zelt_log_handler* get_system_output_handler(std::uint32_t id);
    static zelt_log_handler* get_system_stat_log_handler(std::string_view application_name);

    // False in a client and without a system.
    static bool ignores_supplementary_groups() noexcept;
    static bool is_uid_permitted(uid_t uid) noexcept;
    static bool is_gid_permitted(gid_t gid) noexcept;
    /// `address` is the peer's, in network order: 4 bytes, 16 or none.
    static bool can_login(const std::string& user_name, zelt::ByteView address);

protected:
    virtual zelt_log_handler* find_output_handler(std::uint32_t) { return nullptr; }
    virtual zelt_log_handler* find_stat_log_handler(std::string_view) { return nullptr; }

private:
    void init(KivSystemLayers& layers, KivSystemSettings settings);

    KivSystemLayers* layers_ = nullptr;
    KivSystemSettings settings_;
    KivSystemStatistics statistics_;
    std::unique_ptr<proto::version::KivpProtocolVersionManager> version_manager_;
    std::unique_ptr<util::KivuProcessorAffinityManager> affinity_manager_;
    std::unique_ptr<KivMemoryManager> memory_manager_;
};

/// Runs before the system object is created and after it is torn down.
class KivUtility {
public:
    static bool start_standard_libraries(KivSystemLayers& layers) {
        layers.build_ssl_op_table();
        return zelt::security::ZeltPKIUtility::startup() != 0;
    }
    /// The result of the teardown passes through.
    static int finish_standard_libraries(int result) noexcept {
        return zelt::security::ZeltPKIUtility::cleanup(result);
    }
};

}  // namespace _kiv::_rt

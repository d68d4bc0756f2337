#include "product/services/system.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <utility>
#include <vector>

#include "runtime/core/charset.h"
#include "runtime/core/exception.h"
#include "runtime/core/sanitizers.h"
#include "runtime/core/std/log.h"

namespace _kiv::_rt {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;
using Direction = KivSystemStatistics::Direction;

constexpr char kSource[] = "_kiv::_rt::KivSystem";

/// Reservations are not counted against the memory budget.
constexpr bool kBypassReservations = true;

// A sanitizer brings its own allocator, which has no fast bins and refuses the request to switch them off.
constexpr bool kSanitized = zelt::kAddressSanitizer || zelt::kThreadSanitizer;

// Changed only while no session runs.
KivSystem* the_system = nullptr;
bool serving = false;
std::atomic<bool> memory_manager_off = false;

KivSystem& current() {
    if (the_system == nullptr)
        throw ZeltIllegalStateException(kSource, "System is not initialized yet.");
    return *the_system;
}

KivSystem& current_server() {
    if (!serving)
        throw ZeltIllegalStateException(kSource);
    return current();
}

/// A member is missing while `init` runs, and for good when it has failed.
template <class Member>
Member& present(const std::unique_ptr<Member>& member) {
    if (!member)
        throw ZeltIllegalStateException(kSource);
    return *member;
}

bool has_server() noexcept {
    return serving && the_system != nullptr;
}

bool is_memory_managed() noexcept {
    return serving && !memory_manager_off;
}

/// A forgotten system is never deleted, since blocks of its memory manager may still be in use.
void forget_system() {
    static auto& forgotten = *new std::vector<KivSystem*>;
    if (the_system != nullptr)
        forgotten.push_back(the_system);
    the_system = nullptr;
}

/// Blocks up to this size come from the heap, and the top of the heap keeps up to twice as much free: where the
/// allocator's own rule for large blocks ends up, fixed from the start. Left to that rule, the top goes back to the
/// kernel whenever one thread frees a batch of messages that another has built, and the next batch faults all of it in
/// again, scores of times a second while files are being removed. What stays is what the busiest moment needed.
constexpr int kLargestHeapBlock = 32 << 20;
constexpr int kKeptTop = 2 * kLargestHeapBlock;

/// Only speed depends on it, and a sanitizer's allocator ignores it.
void keep_freed_memory() noexcept {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

std::uint32_t saturate(std::uint64_t budget) noexcept {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(budget, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

KivSystem::~KivSystem() = default;

void KivSystem::create(KivSystemLayers& layers, KivSystemSettings settings, std::unique_ptr<KivSystem> object) {
    if (the_system != nullptr)
        return;
    zelt::_rt::translate_bad_alloc(kSource, [&] {
        // Published before it is initialised, so that `teardown` can undo what a failed `init` has done.
        the_system = object ? object.release() : new KivSystem;
        the_system->init(layers, std::move(settings));
    });
}

void KivSystem::init(KivSystemLayers& layers, KivSystemSettings settings) {
    layers_ = &layers;
    settings_ = std::move(settings);
    const ProcessRole role = settings_.role;

    if (mallopt(M_MXFAST, 0) == 0 && !kSanitized)
        throw ZeltStdException(kSource);
    keep_freed_memory();
    std::setlocale(LC_ALL, "");

    if (settings_.xarn_verbose && (role.primary || !role.multi_process)) {
        layers.enable_xarn_verbose_log();
        zelt_log_info(kSource, "Verbose log for Xarn is on.");
    }
    statistics_.setup(role);
    layers.setup_bandwidth(role);
    memory_manager_ = KivMemoryManager::create(saturate(settings_.memory_budget), role);
    version_manager_ = layers.create_version_manager(serving);
    affinity_manager_ =
        util::KivuProcessorAffinityManager::create(settings_.max_threads, settings_.assign_udp_thread ? 1 : 0);
}

int KivSystem::teardown() {
    const std::unique_ptr<KivSystem> system(std::exchange(the_system, nullptr));
    if (!system)
        return 0;
    if (system->memory_manager_)
        system->memory_manager_->teardown();
    system->layers_->teardown_bandwidth();
    system->statistics_.teardown();
    return 0;
}

void KivSystem::reset() {
    set_serving_side(false);
}

void KivSystem::set_serving_side(bool serving_side) {
    forget_system();
    serving = serving_side;
}

bool KivSystem::is_serving_side() noexcept {
    return serving;
}

void KivSystem::set_host_charset_utf8() {
    zelt::lang::zelt_set_default_charset_utf8();
}

void KivSystem::set_host_charset(std::string_view name) {
    if (name.empty() || zelt::lang::zelt_is_wide_charset(name))
        throw ZeltIllegalArgumentException(kSource);
    zelt::lang::zelt_set_default_charset(name);
}

std::string KivSystem::get_host_charset() {
    std::string name = zelt::lang::zelt_get_default_charset();
    if (zelt::lang::zelt_is_wide_charset(name))
        throw ZeltIllegalStateException(kSource);
    return name;
}

void* KivSystem::allocate(std::size_t size) {
    return is_memory_managed() ? present(current().memory_manager_).allocate(size) : std::malloc(size);
}

std::optional<void*> KivSystem::try_allocate(std::size_t size) {
    return is_memory_managed() ? present(current().memory_manager_).try_allocate(size) : std::malloc(size);
}

void KivSystem::deallocate(void* block) {
    if (is_memory_managed())
        present(current().memory_manager_).free(block);
    else
        std::free(block);
}

bool KivSystem::reserve(std::uint32_t size) {
    return kBypassReservations || !is_memory_managed() || present(current().memory_manager_).reserve(size);
}

void KivSystem::unreserve(std::uint32_t size) {
    if (!kBypassReservations && is_memory_managed())
        present(current().memory_manager_).unreserve(size);
}

void KivSystem::disable_memory_manager() {
    memory_manager_off = true;
    zelt_log_info(kSource, "Memory manager was set to be disabled.");
}

void KivSystem::reset_and_print_state() {
    if (!has_server())
        return;
    present(the_system->memory_manager_).reset_acquisition();
    the_system->layers_->print_bandwidth_state();
    the_system->statistics_.print();
}

proto::version::VersionRange KivSystem::negotiate_protocol_version(proto::version::Version offered) {
    return present(current().version_manager_).negotiate(offered);
}

bool KivSystem::accept_protocol_version(proto::version::Version chosen) {
    return present(current().version_manager_).validate(chosen);
}

bool KivSystem::select_transport_processor() {
    return present(current().affinity_manager_).select_transport_processor();
}

unsigned KivSystem::next_transport_processor() {
    return present(current().affinity_manager_).next_transport_processor();
}

void KivSystem::add_stat_tx(std::uint64_t bytes) {
    if (serving)
        current().statistics_.add_granted(Direction::kTx, bytes);
}

void KivSystem::add_stat_rx(std::uint64_t bytes) {
    if (serving)
        current().statistics_.add_granted(Direction::kRx, bytes);
}

void KivSystem::add_stat_tx_second(std::uint64_t bytes) {
    if (serving)
        current().statistics_.add_completed(Direction::kTx, bytes);
}

void KivSystem::add_stat_rx_second(std::uint64_t bytes) {
    if (serving)
        current().statistics_.add_completed(Direction::kRx, bytes);
}

bool KivSystem::is_service_mode() {
    return serving && current().settings_.service_mode;
}

bool KivSystem::is_multi_process() {
    return serving && current().settings_.role.multi_process;
}

bool KivSystem::is_primary_process() {
    return serving && current().settings_.role.primary;
}

bool KivSystem::is_per_user_statistics() {
    return serving && current().settings_.per_user_statistics;
}

std::optional<std::string> KivSystem::get_instance_text() {
    return serving ? std::optional(current().settings_.instance_text) : std::nullopt;
}

uid_t KivSystem::get_min_uid() {
    return current_server().settings_.min_uid;
}

gid_t KivSystem::get_min_gid() {
    return current_server().settings_.min_gid;
}

zelt_log_handler* KivSystem::get_system_output_handler(std::uint32_t id) {
    return serving ? current().find_output_handler(id) : nullptr;
}

zelt_log_handler* KivSystem::get_system_stat_log_handler(std::string_view application_name) {
    return serving ? current().find_stat_log_handler(application_name) : nullptr;
}

bool KivSystem::ignores_supplementary_groups() noexcept {
    return has_server() && the_system->settings_.ignore_supplementary_groups;
}

bool KivSystem::is_uid_permitted(uid_t uid) noexcept {
    return has_server() && (the_system->settings_.login_policy || uid >= the_system->settings_.min_uid);
}

bool KivSystem::is_gid_permitted(gid_t gid) noexcept {
    return has_server() && (the_system->settings_.login_policy || gid >= the_system->settings_.min_gid);
}

bool KivSystem::can_login(const std::string& user_name, zelt::ByteView address) {
    if (!has_server())
        return false;
    const auto& policy = the_system->settings_.login_policy;
    return !policy || policy->can_login(user_name, address);
}

}  // namespace _kiv::_rt

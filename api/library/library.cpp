#include "kiv/library.h"

#include <algorithm>
#include <mutex>

#include "api/library/library_manager.h"
#include "api/library/system_layers.h"
#include "api/spi/record_context.h"
#include "runtime/core/std/log_files/output.h"
#include "runtime/core/strings.h"
#include "runtime/io/file.h"

namespace kiv {
namespace {

using _kiv::_rt::KivSystem;
using _kiv::_rt::KivUtility;
using _mod::KivLibraryManager;
using zelt::io::ZeltFile;

constexpr char kSource[] = "kiv::KivLibrary";

std::mutex library_mutex;
bool initialized = false;
unsigned start_count = 0;

[[nodiscard]] std::unique_lock<std::mutex> lock_initialized() {
    std::unique_lock lock(library_mutex);
    if (!initialized)
        throw zelt::_rt::ZeltIllegalStateException(kSource, "KIV library is not initialized yet.");
    return lock;
}

void start_system(const KivStartupSettings& settings) {
    if (!KivUtility::start_standard_libraries(_mod::system_layers()))
        throw zelt::_rt::ZeltStdException(kSource,
                                          "Starting up standard libraries like OpenSSL, Winsock2 or else was failed.");
    KivSystem::reset();
    try {
        KivSystem::create(_mod::system_layers(),
                          {.max_threads = static_cast<std::uint32_t>(std::max(settings.max_concurrent_threads, 0)),
                           .assign_udp_thread = settings.assign_thread_udp_transport,
                           .xarn_verbose = settings.xarn_verbose_log});
    } catch (...) {
        KivSystem::teardown();
        throw;
    }
}

void check_output_record_conflict(const std::string& path) {
    try {
        if (!zelt::_rt::equals_ignore_case(ZeltFile(_spi::kDefaultResultFile).get_canonical_path(),
                                           ZeltFile(path).get_canonical_path()))
            return;
    } catch (const zelt::io::ZeltIOException& failure) {
        throw zelt::_rt::ZeltRuntimeException(
            kSource, "An I/O exception happened in checking the specified resume info path.", failure);
    }
    throw zelt::_rt::ZeltIllegalArgumentException(
        kSource,
        "The specified file for resuming and .kiv.out for logging the current session output will be conflicted. "
        "So please rename it like .kiv.in.");
}

}  // namespace

void KivLibrary::initialize() {
    const std::lock_guard lock(library_mutex);
    if (!initialized)
        KivSystem::set_host_charset_utf8();
    initialized = true;
}

void KivLibrary::startup(const KivStartupSettings& settings) {
    const auto lock = lock_initialized();
    if (start_count == 0) {
        start_system(settings);
        KivLibraryManager::create_instance();
    }
    ++start_count;
}

bool KivLibrary::shutdown() {
    const auto lock = lock_initialized();
    if (start_count == 0 || --start_count > 0)
        return false;
    // The commands go first: while they run they use the system's memory and shared records.
    KivLibraryManager::destroy_instance();
    KivUtility::finish_standard_libraries(KivSystem::teardown());
    return true;
}

std::unique_ptr<KivRecordContext> KivLibrary::new_record_context(KivRecordSettings settings) {
    return _spi::KivRecordContextImpl::create(std::move(settings));
}

void KivLibrary::check_resume_path(bool skip, const std::string& path) {
    const auto lock = lock_initialized();
    if (!skip && !path.empty())
        check_output_record_conflict(path);
}

void KivLibrary::open_output(const std::string& path, bool truncate, const std::string& copy_path) {
    zelt_output_open(path.c_str(), truncate, copy_path.empty() ? nullptr : copy_path.c_str());
}

void KivLibrary::close_output() {
    zelt_output_close();
}

std::string KivLibrary::get_host_charset() {
    const auto lock = lock_initialized();
    return KivSystem::get_host_charset();
}

void KivLibrary::set_host_charset(const std::string& name) {
    const auto lock = lock_initialized();
    KivSystem::set_host_charset(name);
}

void KivLibrary::abort_all(Reason reason) {
    const std::lock_guard lock(library_mutex);
    if (start_count > 0)
        KivLibraryManager::abort_all(reason);
}

}  // namespace kiv

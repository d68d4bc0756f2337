// kiv-serve: the least program that serves removes. For the tests, the demo and the benchmark; it is no daemon.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "api/library/system_layers.h"
#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "engines/ws/ws_api.h"
#include "product/services/log.h"
#include "product/services/system.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/log_files/log_file.h"
#include "tools/serve/workers.h"

namespace _kiv::serve {
namespace {

using _rt::KivSystem;
using security::KivsKeyStore;

constexpr int kUsageError = 2;

/// Runs `load`, and turns what it throws into a complaint about `what`, the options that name the files.
template <class Load>
void load_named(const std::string& what, Load&& load) {
    try {
        load();
    } catch (const zelt::_rt::ZeltException& failure) {
        throw zelt::_rt::ZeltIllegalArgumentException("kiv-serve",
                                                      "cannot use " + what + ": " + failure.get_full_message());
    }
}

void load_keys(const Settings& settings) {
    // The public half beside the key would win, and the clients that check certificates would trust no server.
    const std::string public_half = settings.host_key + ".pub";
    if (!settings.certificate.empty() && std::filesystem::exists(public_half))
        throw zelt::_rt::ZeltIllegalArgumentException(
            "kiv-serve", "--certificate would not be used while " + public_half + " lies beside the host key");

    load_named("--user-ca=" + settings.user_ca,
               [&] { security::KivsCertStore::load_system_cert_store(settings.user_ca, {}, {}, {}); });
    const std::string key_files = "--host-key=" + settings.host_key +
                                  (settings.certificate.empty() ? "" : " with --certificate=" + settings.certificate);
    load_named(key_files, [&] {
        KivsKeyStore::load_server_key_store(settings.host_key, settings.certificate, /*chain_path=*/{},
                                            settings.user_ca);
    });
    if (!KivsKeyStore::is_server_key_available())
        throw zelt::_rt::ZeltIllegalArgumentException(
            "kiv-serve",
            "no unencrypted private key in " + settings.host_key + ", or neither a certificate nor its .pub file");
}

/// The address and the system's reason are what whoever starts the server can act on; the failed call is not.
std::unique_ptr<Listener> listen(const Settings& settings) try {
    return settings.transport == Transport::kXarn ? listen_on_xarn(settings) : listen_on_tcp(settings);
} catch (const zelt::_rt::ZeltStdException& failure) {
    if (!failure.has_error_code())
        throw;
    const std::string reason = zelt::_rt::zelt_strerror_text(failure.get_error_code());
    throw zelt::_rt::ZeltRuntimeException("kiv-serve",
                                          "cannot listen on " + address_text(settings, settings.port) + ": " + reason);
}

void run(const Settings& settings) {
    zelt_set_umask_from_process();
    zelt_log_set_file("!");
    zelt_ilog_disable();
    ws_set_log_level(_std::websock::kLogLevelMask, _std::websock::lws_log_emit);
    if (settings.verbose)
        zelt_log_set_level(zelt::_std::LogLevel::kDebug);

    // By hand, because the library's start-up would clear the serving-side switch.
    _rt::KivUtility::start_standard_libraries(kiv::_mod::system_layers());
    KivSystem::set_serving_side(true);
    KivSystem::create(kiv::_mod::system_layers());
    const zelt::ScopeExit teardown([] { _rt::KivUtility::finish_standard_libraries(KivSystem::teardown()); });

    load_keys(settings);
    const auto listener = listen(settings);
    serve(settings, *listener);
}

}  // namespace
}  // namespace _kiv::serve

int main(int argc, char** argv) {
    namespace serve = _kiv::serve;
    try {
        const serve::Settings settings = serve::Settings::from_command_line(argc, argv);
        if (settings.wants_help) {
            if (std::fputs(serve::Settings::help(), stdout) >= 0 && std::fflush(stdout) == 0)
                return EXIT_SUCCESS;
            std::fprintf(stderr, "kiv-serve: cannot print the help: %s\n", std::strerror(errno));
            return EXIT_FAILURE;
        }
        serve::run(settings);
        return EXIT_SUCCESS;
    } catch (const zelt::_rt::ZeltIllegalArgumentException& refusal) {
        std::fprintf(stderr, "kiv-serve: %s\n%s", refusal.get_full_message().c_str(), serve::Settings::usage());
        return serve::kUsageError;
    } catch (const zelt::_rt::ZeltException& failure) {
        std::fprintf(stderr, "kiv-serve: %s\n", failure.get_full_message().c_str());
        return EXIT_FAILURE;
    }
}

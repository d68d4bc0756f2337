#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <boost/thread/thread_only.hpp>

#include "cli/kdel/command_line.h"
#include "cli/kdel/failure.h"
#include "cli/kdel/remove_configuration.h"
#include "cli/kdel/request.h"
#include "cli/kdel/usage.h"
#include "cli/utility.h"
#include "engines/ws/ws_api.h"
#include "kiv/command/remove_command.h"
#include "kiv/library.h"
#include "product/services/log.h"
#include "product/services/signals.h"
#include "protocol/base/reason.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/log_files/output.h"
#include "runtime/core/strings.h"
#include "runtime/core/system.h"
#include "runtime/io/exception.h"

namespace _kiv::_cli::kdel {
namespace {

using _common::KivCLIUtility;
using kiv::KivLibrary;
using kiv::command::KivRemoveCommand;
using zelt::_rt::format_text;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalArgumentException;
using Options = KivCLIRemoveCommandProperties;
using Configuration = KivCLIRemoveConfigurationProperties;
using Request = kiv::command::KivRemoveCommandProperties;

constexpr char kSource[] = "kdel";

/// A closed descriptor 0, 1 or 2 would be given to the next file that is opened, and then the record, a prompt or the
/// session's socket would pass for standard input or output. On /dev/null, input ends at once, so a question gets no.
void open_closed_standard_streams() {
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(standard, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one that is closed, since those below it are open by now.
        if (open("/dev/null", standard == STDIN_FILENO ? O_RDONLY : O_WRONLY) != standard)
            throw Failure{ExitStatus::kOtherError, "A closed standard descriptor could not be opened on /dev/null."};
    }
}

/// An illegal argument is the user's mistake and gets `status`; anything else is not.
ExitStatus status_for(const ZeltException& failure, ExitStatus status) {
    return dynamic_cast<const ZeltIllegalArgumentException*>(&failure) ? status : ExitStatus::kOtherError;
}

void kdel_print_version(const Options& options) {
    constexpr kiv::KivVersion kVersion = KivLibrary::get_version();
    const std::string version =
        format_text("%u.%u.%u_%u", kVersion.major, kVersion.minor, kVersion.micro, kVersion.build);
    KivCLIUtility::print_version(options.get_version_count(), {"kdel client (kdel)", version.c_str(), "Linux"});
}

void load_configuration(const Options& options, Configuration& configuration) {
    const bool from_cwd = options.is_include_conf_from_cwd();
    try {
        configuration.load(KivCLIUtility::prefixed_path("/etc/kiv/kdel.conf"), {.include_from_cwd = from_cwd});
        if (const std::string home = zelt::_rt::ZeltSystem::get_home_directory(); !home.empty())
            configuration.load(home + "/.kiv/kdel.conf", {.include_from_cwd = from_cwd});
        if (options.get_config_file())
            configuration.load(*options.get_config_file(), {.must_exist = true, .include_from_cwd = from_cwd});
        options.apply_config_options(configuration);
        configuration.validate();
    } catch (const ZeltException& failure) {
        throw Failure{status_for(failure, ExitStatus::kConfigurationError),
                      format_text("Loading configuration was failed. %s", failure.what())};
    }

    if (const auto code = configuration.get_error_code(); code != _common::prop::ConfigError::kNone)
        throw Failure{ExitStatus::kConfigurationError,
                      format_text("%s: [%03u] %s", configuration.get_error_source().c_str(),
                                  static_cast<unsigned>(code), configuration.get_error_message().c_str())};
}

void print_configuration_test(const Options& options, const Configuration& configuration) {
    kdel_print_version(options);
    std::printf("\nNumber of Logical Processors  : %u\n", boost::thread::hardware_concurrency());
    std::printf("Number of Physical Processors : %u\n\n", boost::thread::physical_concurrency());
    options.print();
    if (options.get_target_count() > 0)
        std::printf("\nTarget:\n %s\n\n", options.get_first_target().get_path().c_str());
    else
        std::printf("\nTarget:\n \n");
    configuration.print(options.get_config_test_count());
}

kiv::KivRecordSettings record_settings(const Options& options, const Configuration& configuration) {
    const auto& multi_run = options.get_multi_run();
    return {.multi_run = multi_run.has_value(),
            .directory = multi_run ? multi_run->get_record_path() : "",
            .output_switch = multi_run ? multi_run->get_output_switch() : "",
            .statistics_log_path = options.get_stat_log_file().value_or(""),
            .application_statistics = configuration.application_stat_log->is_enabled(),
            .transport_statistics = configuration.transport_stat_log->is_enabled(),
            .transport_statistics_log_option = configuration.transport_stat_log->has_amount_of_cache(),
            .running_record_off = !options.get_kiv_out().empty(),
            .output_path = options.get_kiv_out()};
}

kiv::KivLoggingSettings logging_settings(const Options& options, const Configuration& configuration,
                                         const kiv::KivRecordContext& records) {
    const auto& log = *configuration.application_log;
    const auto& multi_run = options.get_multi_run();
    return {.path = options.get_log_file().value_or(log.is_enabled() ? log.get_path() : ""),
            .level = static_cast<kiv::KivLogLevel>(log.get_level()),
            .rolling = rolling_of(log),
            .investigation = options.is_investigation(),
            .record_context = &records,
            .to_record_directory_if_path = multi_run && multi_run->is_through(),
            .to_record_directory_always = multi_run && multi_run->is_log_selected()};
}

/// Sets up logging and starts the library. Returns the run's record context.
std::unique_ptr<kiv::KivRecordContext> start_runtime(const Options& options, const Configuration& configuration) {
    try {
        ws_set_log_level(_std::websock::kLogLevelMask, _std::websock::lws_log_emit);
        auto records = KivLibrary::new_record_context(record_settings(options, configuration));
        KivLibrary::setup_logging(logging_settings(options, configuration, *records));
        KivLibrary::startup(
            {.max_concurrent_threads = static_cast<std::int32_t>(configuration.max_concurrent_thread.get()),
             .assign_thread_udp_transport = configuration.assign_thread_udp_transport.get(),
             .xarn_verbose_log = configuration.xarn_verbose_log.get()});
        return records;
    } catch (const ZeltException& failure) {
        zelt_log_error(kSource, "Runtime setup was failed. %s", failure.what());
        throw Failure{ExitStatus::kRuntimeSetupFailed, "Libraries requiring by KIV could not be loaded."};
    }
}

// The command line comes second, so that it wins.
Request make_request(const Options& options, const Configuration& configuration) {
    try {
        Request request;
        configuration.apply_to_command(request);
        options.apply_to_command(request);
        return request;
    } catch (const ZeltIllegalArgumentException& refusal) {
        throw Failure{ExitStatus::kCommandLineError, refusal.get_message()};
    } catch (const ZeltException& failure) {
        zelt::_rt::report_exception(kSource, "Setting properties of the node was failed. ", failure);
        throw Failure{ExitStatus::kOtherError};
    }
}

std::unique_ptr<KivRemoveCommand> create_command(const Request& request, kiv::KivRecordContext& records) {
    _std::signal::install_handlers(_std::signal::store_signal);
    try {
        return KivRemoveCommand::create(request, &records);
    } catch (const ZeltException& failure) {
        zelt_log_error(kSource, "Creating an application of KIV tool was failed. %s", failure.what());
        // The command opens its record last of all, so an input or output failure can only be the record's.
        throw Failure{.status = status_for(failure, ExitStatus::kCommandLineError),
                      .in_record = dynamic_cast<const zelt::io::ZeltIOException*>(&failure) != nullptr};
    }
}

ExitStatus execute(KivRemoveCommand& command) {
    try {
        command.execute();
        return ExitStatus{command.get_exit_status()};
    } catch (const ZeltException& failure) {
        zelt_log_error(kSource, "Executing an application of KIV tool was failed. %s", failure.what());
        command.stop(reason::kUnexpectedError);
        return ExitStatus::kExecutionFailed;
    }
}

ExitStatus remove_targets(const Options& options, const Configuration& configuration) {
    auto records = start_runtime(options, configuration);
    const zelt::ScopeExit shutdown([&] {
        KivLibrary::delete_record_context(std::move(records));
        KivLibrary::shutdown();
    });
    const auto command = create_command(make_request(options, configuration), *records);
    return execute(*command);
}

void print_message(const Failure& failure) {
    if (!failure.message.empty())
        std::fprintf(stderr, "%s\n", failure.message.c_str());
}

/// A run that ends before its command has begun still writes its record anew, with only its own last line: an older
/// record would tell of another run. A record of `--multi-run` is new to each run, so none can be taken for it.
void record_early_end(const Options& options, ExitStatus status) {
    if (options.get_multi_run() || options.is_config_test())
        return;
    const std::string& path = options.get_kiv_out();
    if (zelt_output_open(path.empty() ? nullptr : path.c_str(), /*truncate=*/true))
        zelt_output_write(nullptr, "EXIT %u REASON %04X", static_cast<unsigned>(status), unsigned{reason::kNone});
}

ExitStatus run(int argc, char** argv) {
    open_closed_standard_streams();
    zelt_set_umask_from_process();
    KivLibrary::initialize();
    KivCLIUtility::init_prefix("/usr/bin/kdel");

    Options options;
    const std::span<char*> targets = parse_options(argc, argv, options);
    if (options.is_help() || options.is_version()) {
        options.is_help() ? kdel_print_usage(options.get_help_count()) : kdel_print_version(options);
        return ExitStatus::kSuccess;
    }
    try {
        parse_targets(targets, options);
        Configuration configuration;
        load_configuration(options, configuration);
        if (options.is_config_test()) {
            print_configuration_test(options, configuration);
            return ExitStatus::kSuccess;
        }
        return remove_targets(options, configuration);
    } catch (const Failure& failure) {
        print_message(failure);
        if (!failure.in_record)
            record_early_end(options, failure.status);
        return failure.status;
    }
}

}  // namespace
}  // namespace _kiv::_cli::kdel

int main(int argc, char** argv) {
    namespace kdel = _kiv::_cli::kdel;
    try {
        return static_cast<int>(kdel::run(argc, argv));
    } catch (const kdel::Failure& failure) {
        kdel::print_message(failure);
        return static_cast<int>(failure.status);
    } catch (...) {
        zelt::_rt::report_current_exception(kdel::kSource);
        return static_cast<int>(kdel::ExitStatus::kOtherError);
    }
}

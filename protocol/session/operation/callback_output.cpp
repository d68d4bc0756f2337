#include "protocol/session/operation/callback_output.h"

#include <chrono>
#include <thread>

#include "product/services/exception.h"
#include "product/services/util/unique_file_generator.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "runtime/io/file.h"

namespace _kiv::proto {
namespace {

constexpr char kSource[] = "_kiv::proto::KivpSessionOperationHandler";

constexpr int kNameAttempts = 10;
/// A name holds the time, so the next attempt has another.
constexpr std::chrono::milliseconds kRetryDelay{16};

std::string create_file(const std::string& directory, const char* suffix, const char* description) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = util::KivuUniqueFileGenerator::generate(
            {.directory = directory, .prefix = "kiv.cb.", .suffix = suffix, .description = description});
        if (!name.empty())
            return zelt::io::ZeltFile(directory, name).get_path();
        std::this_thread::sleep_for(kRetryDelay);
    }
    zelt::_rt::throw_internal_error<_rt::KivException>(
        kSource, zelt::_rt::format_text("Generating a file for %s was failed. "
                                        "You could not create a lock file after tries in 10 times (at=%s).",
                                        description, directory.c_str()));
}

std::unique_ptr<zelt_log_handler> open_output(const std::string& path, const char* kind) {
    if (path.empty())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    auto output = zelt_log_handler_new(path.c_str());
    if (!output) {
        zelt_log_info(kSource, "Creating log handler for %s output was failed (path=%s).", kind, path.c_str());
        throw zelt::io::ZeltIOException(kSource);
    }
    zelt_log_debug(kSource, "prepare_callback_output log_handler (%s_output, %p, path=%s).", kind,
                   static_cast<void*>(output.get()), path.c_str());
    return output;
}

}  // namespace

void CallbackOutput::create(const std::string& directory) {
    param_path = create_file(directory, ".param", "parameter file of callback");
    result_path = create_file(directory, ".out", "result file of callback");
    zelt_log_debug(kSource, "prepare_callback_resources done (p=%s, o=%s).", param_path.c_str(), result_path.c_str());
}

void CallbackOutput::open() {
    auto opened = open_output(param_path, "parameter");
    result_output = open_output(result_path, "result");
    param_output = std::move(opened);
}

}  // namespace _kiv::proto

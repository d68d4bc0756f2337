#include "product/services/util/unique_file_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "product/services/file.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/local_time.h"
#include "runtime/core/strings.h"

namespace _kiv::util {
namespace {

using _rt::KivFile;
using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;
using zelt::io::ZeltIOException;

constexpr char kSource[] = "_kiv::util::KivuUniqueFileGenerator";
constexpr mode_t kLockMode = 0400;
constexpr mode_t kPlainMode = 0640;

std::string time_and_process() {
    const auto now = std::chrono::system_clock::now();
    const auto local = zelt_localtime(std::chrono::system_clock::to_time_t(now));
    if (!local)
        throw ZeltStdException(kSource, ErrorCode{});
    const auto milliseconds = static_cast<int>(now.time_since_epoch() / std::chrono::milliseconds(1) % 1000);
    return zelt::_rt::format_text("%04d%02d%02d_%02d%02d%02d_%03d.%d", local->tm_year + 1900, local->tm_mon + 1,
                                  local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec, milliseconds, getpid());
}

void ensure_directory(const KivuUniqueFileGenerator::Request& request) {
    const KivFile given(request.directory);
    if (given.exists())
        return;
    if (const KivFile directory(given.get_absolute_path()); !directory.mkdirs())
        throw ZeltIOException(kSource, "Creating a parent directory for " + request.description +
                                           " was failed (dir=" + directory.get_path() + ").");
}

}  // namespace

std::string KivuUniqueFileGenerator::generate(const Request& request) {
    std::string name = request.prefix + time_and_process() + request.suffix;
    if (!request.directory.empty())
        ensure_directory(request);
    const std::string path = KivFile(request.directory, request.lock ? name + ".lock" : name).get_path();

    const mode_t mode = request.lock ? kLockMode : kPlainMode;
    if (zelt::Descriptor(zelt_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)))
        return name;
    const ErrorCode error;
    if (error.value == EEXIST)
        return {};
    throw ZeltStdException(kSource,
                           "Locking a file for " + request.description +
                               " was failed. Neither creation of a file nor detection of a file already existing are "
                               "detected (path=" +
                               path + ").",
                           error);
}

}  // namespace _kiv::util

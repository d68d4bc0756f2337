#include "product/services/log.h"

#include "runtime/core/std/files.h"
#include "runtime/core/std/log.h"

namespace _kiv::log {

KivLog& KivLog::get_instance() {
    static KivLog instance;
    return instance;
}

}  // namespace _kiv::log

namespace _kiv::_std::websock {
namespace {

using zelt::_std::LogChannel;
using zelt::_std::LogLevel;

constexpr char kSource[] = "_kiv::_std::websock";

struct LevelMapping {
    int bit;
    char letter;
    LogLevel level;
};

constexpr LevelMapping kLevels[] = {
    {1, 'E', LogLevel::kError}, {2, 'W', LogLevel::kWarn},   {4, 'N', LogLevel::kDebug},
    {8, 'I', LogLevel::kTrace}, {16, 'D', LogLevel::kTrace}, {1024, 'U', LogLevel::kDebug},
};

}  // namespace

void lws_log_emit(int level, const char* line) noexcept {
    if (line == nullptr || *line == '\0')
        return;
    const int length = static_cast<int>(std::string_view(line).find_last_not_of("\r\n") + 1);
    for (const LevelMapping& mapping : kLevels) {
        if (mapping.bit == level && is_logged(LogChannel::kApplication, mapping.level))
            log_write(LogChannel::kApplication, mapping.level, true, kSource, __LINE__, "[lws] %c:%.*s", mapping.letter,
                      length, line);
    }
}

}  // namespace _kiv::_std::websock

std::unique_ptr<kiv_logfile> kiv_logfile_open(std::string path, bool truncate) {
    auto file = std::make_unique<kiv_logfile>();
    file->stream = {zelt_fopen(path.c_str(), truncate ? "w+" : "a"), &std::fclose};
    if (!file->stream)
        return nullptr;
    file->path = std::move(path);
    return file;
}

void kiv_logfile_write(kiv_logfile& file, std::string_view text) {
    const std::lock_guard lock(file.mutex);
    if (!file.stream || text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), file.stream.get());
    std::fflush(file.stream.get());
}

std::int64_t kiv_logfile_position(kiv_logfile& file) {
    const std::lock_guard lock(file.mutex);
    return file.stream ? ftello(file.stream.get()) : 0;
}

void kiv_logfile_close(kiv_logfile& file) {
    const std::lock_guard lock(file.mutex);
    file.stream.reset();
    file.path.clear();
}

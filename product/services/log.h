#pragma once

// The product's additions to the runtime's logging.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "product/services/ipc/shared_data.h"

namespace _kiv::log {

/// Stands for the process's log among the objects of a session.
class KivLog final : public ipc::RefusesTransfer<"_kiv::log::KivLog"> {
public:
    static KivLog& get_instance();
};

}  // namespace _kiv::log

namespace _kiv::_std::websock {

/// The levels to ask of the WebSocket library: error, warning, notice, info and user.
inline constexpr int kLogLevelMask = 1039;

/// The WebSocket library's log emitter, which passes its lines on to the application log. Called on its threads.
void lws_log_emit(int level, const char* line) noexcept;

}  // namespace _kiv::_std::websock

/// A plain log file, without rotation, that threads may share.
struct kiv_logfile {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream{nullptr, nullptr};
    std::string path;
    std::mutex mutex;
};

/// Null when the file cannot be opened.
std::unique_ptr<kiv_logfile> kiv_logfile_open(std::string path, bool truncate);
/// Writes the text as it is, and flushes it.
void kiv_logfile_write(kiv_logfile& file, std::string_view text);
/// 0 once the file is closed.
std::int64_t kiv_logfile_position(kiv_logfile& file);
void kiv_logfile_close(kiv_logfile& file);

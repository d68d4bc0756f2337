#pragma once

// An output listener takes the place of the lines of the result file, all but the last one. It belongs to the
// application, outlives the command, must not throw, and may be called on several threads at a time.

#include <cstdint>
#include <string>
#include <string_view>

#include "kiv/codes.h"

namespace kiv::output {

class KivOutputListener {
public:
    virtual ~KivOutputListener() = default;
};

/// The values of one line of the result file. The texts last for the call.
struct KivResultRecord {
    std::uint32_t target_index = 0;
    std::uint32_t file_id = 0;
    std::string_view status = {};  ///< "OK" or "NG".
    Reason reason = 0;
    std::string_view path = {};
    bool entering_directory = false;
    bool leaving_directory = false;
};

/// The targets of an operation, and how each of its files ended.
class ResultListener {
public:
    virtual ~ResultListener() = default;

    /// Once for each target, in order and counted from 0, before the operation runs.
    virtual void on_target(std::uint32_t index, const std::string& host, std::uint16_t port,
                           const std::string& path) = 0;

    virtual void on_file_completed(const KivResultRecord& record) = 0;
    /// Refused on this side.
    virtual void on_file_failed(const KivResultRecord& record) = 0;
    /// The server has reported a failure.
    virtual void on_file_error(const KivResultRecord& record) = 0;
};

/// The same three outcomes for entering a directory and for leaving it.
class KivRemoveOutputListener : public ResultListener {
public:
    virtual void on_enter_completed(const KivResultRecord& record) = 0;
    virtual void on_enter_failed(const KivResultRecord& record) = 0;
    virtual void on_enter_error(const KivResultRecord& record) = 0;
    virtual void on_leave_completed(const KivResultRecord& record) = 0;
    virtual void on_leave_failed(const KivResultRecord& record) = 0;
    virtual void on_leave_error(const KivResultRecord& record) = 0;
};

}  // namespace kiv::output

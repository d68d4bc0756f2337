#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "operation/remove/driver/entry.h"

struct zelt_output_target;

namespace _kiv::driver::remove::responder {

/// The result lines of the entries that one thread ends in one go, as those of a message, to be written with one call.
/// The thread owns it, and has it written before it waits for anything or answers the peer for those entries, so that
/// no line waits for a later message.
class ResultLines {
public:
    void add(std::string_view line) { text_.append(line); }
    bool empty() const noexcept { return text_.empty(); }
    std::string_view text() const noexcept { return text_; }
    /// Keeps the room, for the next lines.
    void clear() noexcept { text_.clear(); }

private:
    std::string text_;
};

/// How one entry ended. Good only during the call that it is passed to.
struct ResultRecord {
    std::uint32_t target_index;
    FileId file_id;
    std::string_view status;  ///< "OK" or "NG".
    Reason reason;
    const std::string& path;  ///< As the peer sent it, control characters and all.
    bool entering_directory;
    bool leaving_directory;
    /// Where a line may wait for the others of its thread's step; null to write it alone.
    ResultLines* lines = nullptr;
};

/// Takes one record for each finished entry, from several threads at once. Each record answers false when its line has
/// not reached a file whole, now or since an earlier failure; a line that waits among `lines` answers when they are
/// written.
class KivdrRemoveOutputListener {
public:
    virtual ~KivdrRemoveOutputListener() = default;

    /// Called by whoever starts the operation, not by the driver.
    virtual void on_target(std::uint32_t target_index, const std::string& host, std::uint16_t port,
                           const std::string& path) = 0;

    virtual bool write_completed(const ResultRecord& record) = 0;
    /// Declined here, or given up by the peer before it asked.
    virtual bool write_failed(const ResultRecord& record) = 0;
    /// Allowed, but not removed.
    virtual bool write_error(const ResultRecord& record) = 0;
};

/// Writes each record as one line of the result file.
class KivdrRemoveOutputListenerImpl : public KivdrRemoveOutputListener {
public:
    /// A null output is the process's result file.
    void configure(std::size_t target_count, const zelt_output_target* output) noexcept {
        target_count_ = target_count;
        output_ = output;
    }

    void on_target(std::uint32_t, const std::string&, std::uint16_t, const std::string&) override {}
    bool write_completed(const ResultRecord& record) override { return write_line(record); }
    bool write_failed(const ResultRecord& record) override { return write_line(record); }
    bool write_error(const ResultRecord& record) override { return write_line(record); }

    /// Writes the lines that waited there, and clears them. False when one did not reach the file whole.
    bool write(ResultLines& lines) const noexcept;

private:
    bool write_line(const ResultRecord& record) const;

    std::size_t target_count_ = 0;
    const zelt_output_target* output_ = nullptr;
};

}  // namespace _kiv::driver::remove::responder

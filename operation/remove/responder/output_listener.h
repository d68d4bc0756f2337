#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "operation/remove/driver/entry.h"

struct zelt_output_target;

namespace _kiv::driver::remove::responder {

/// How one entry ended. Good only during the call that it is passed to.
struct ResultRecord {
    std::uint32_t target_index;
    FileId file_id;
    std::string_view status;  ///< "OK" or "NG".
    Reason reason;
    const std::string& path;  ///< As the peer sent it, control characters and all.
    bool entering_directory;
    bool leaving_directory;
};

/// Takes one record for each finished entry, from several threads at once. Each record answers false when its line has
/// not reached a file whole, now or since an earlier failure.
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

private:
    bool write_line(const ResultRecord& record) const;

    std::size_t target_count_ = 0;
    const zelt_output_target* output_ = nullptr;
};

}  // namespace _kiv::driver::remove::responder

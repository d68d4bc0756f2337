#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "operation/remove/driver/entry.h"
#include "operation/remove/driver/options.h"

struct zelt_output_target;

namespace _kiv::driver::remove::initiator {

class KivdriFile;

/// Takes the records of the side that holds the files, from several threads at once. They name an entry by its full
/// path.
class KivdiRemoveOutputListener {
public:
    virtual ~KivdiRemoveOutputListener() = default;

    virtual void write_target(std::uint32_t target_index, const std::string& path) = 0;
    virtual void write_options(const RemoveOptions& options) = 0;
    virtual void write_deleted(const KivdriFile& file) = 0;
    virtual void write_completed(const KivdriFile& file) = 0;
    virtual void write_rejected(const KivdriFile& file, Reason reason) = 0;
    virtual void write_error(const KivdriFile& file, Reason reason) = 0;
};

/// Writes the records as lines. The records that enter and leave a directory get none.
class KivdiRemoveOutputListenerImpl : public KivdiRemoveOutputListener {
public:
    struct Settings {
        std::size_t target_count = 0;
        const zelt_output_target* result_output = nullptr;  ///< Null is the process's result file.
        // What a callback script is given to read; null when there is no script.
        const zelt_output_target* parameter_output = nullptr;
        const zelt_output_target* per_file_output = nullptr;
        std::string foreign_address = {};
        std::string user = {};
    };

    /// Throws `ZeltIllegalArgumentException` for a result output in a process that keeps a running record.
    void setup(Settings settings);

    void write_target(std::uint32_t target_index, const std::string& path) override;
    void write_options(const RemoveOptions& options) override;
    void write_deleted(const KivdriFile& file) override;
    void write_completed(const KivdriFile& file) override;
    void write_rejected(const KivdriFile& file, Reason reason) override;
    void write_error(const KivdriFile& file, Reason reason) override;

private:
    void write_failure(const KivdriFile& file, const char* status, Reason reason) const;
    void write_line(const zelt_output_target* output, const KivdriFile& file, const char* status, Reason reason) const;
    void write_running_record(const KivdriFile& file, const char* kind) const;

    Settings settings_;
    const zelt_output_target* running_record_ = nullptr;
};

}  // namespace _kiv::driver::remove::initiator

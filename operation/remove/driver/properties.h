#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "operation/driver/properties.h"
#include "operation/remove/driver/options.h"

namespace _kiv::driver::remove {

class RemoveSession;

/// A remove driver's settings and the request that it serves. Set up once, then only read.
class KivdrProperties final : public KivdProperties {
public:
    void setup(RemoveSession& session, const DriverSettings& settings);

    /// Those of the first request.
    const std::vector<std::string>& get_targets() const noexcept { return targets_; }
    bool has_all_targets() const noexcept { return all_targets_; }
    /// At least two when further targets are to come, so that the records number them from the start.
    std::size_t get_target_count() const noexcept;

    const RemoveOptions& get_options() const noexcept { return options_; }

    /// A benchmark: everything is reported, and nothing removed.
    bool is_no_diskio() const noexcept { return no_diskio_; }
    /// 0 walks what is really there.
    std::uint32_t get_no_diskio_file_count() const noexcept { return no_diskio_file_count_; }
    std::uint64_t get_no_diskio_file_size() const noexcept { return no_diskio_file_size_; }

private:
    std::vector<std::string> targets_;
    bool all_targets_ = false;
    RemoveOptions options_;
    bool no_diskio_ = false;
    std::uint32_t no_diskio_file_count_ = 0;
    std::uint64_t no_diskio_file_size_ = 0;
};

}  // namespace _kiv::driver::remove

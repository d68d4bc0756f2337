#pragma once

// What the driver framework takes from an end point's property set.

#include <cstdint>
#include <string>

#include "protocol/session/properties/settings.h"
#include "runtime/core/secret.h"

struct zelt_output_target;

namespace _kiv::driver {

/// In bytes.
struct BlockSizes {
    std::uint64_t init_header = 0;
    std::uint64_t init_content = 0;
    std::uint64_t max_header = 0;
    std::uint64_t max_content = 0;
};

struct FileLocking {
    bool enabled = false;
    std::uint32_t retries = 0;
    std::uint32_t retry_interval = 0;
};

/// How a file is named and kept while it is only partly there.
struct PartialFileSettings {
    bool als = false;
    std::string prefix = {};
    std::string suffix = {};
    std::uint16_t prefix_count = 0;
    std::uint16_t suffix_count = 0;
    std::string temp_dir = {};
    std::string part_dir = {};
    std::int64_t threshold = 0;
    bool keep_on_abort = false;
    bool keep_on_part_dir = false;
    bool reject_ow_req = false;
};

/// For the driver of either side.
struct DriverSettings {
    BlockSizes block_sizes = {};
    std::uint32_t max_num_files = 0;
    FileLocking file_locking = {};
    PartialFileSettings partial_files = {};
    zelt_output_target* outlog_handler = nullptr;  ///< Borrowed; null is the result file.
};

/// For the operation handler of the side that asks for the operation.
struct RequestSettings {
    bool no_disk_io = false;
    proto::NoApplicationIO benchmark = {};
    bool resolve_paths = false;
};

/// For the client's negotiation interceptor.
struct LoginSettings {
    std::string user_name = {};  ///< Empty: the user is asked.
    zelt::SecretText password = {};
    std::string private_key_search_dir = {};
    std::string private_key_file = {};
    bool no_earlier_serv_compat = false;
};

/// For the serving side's negotiation interceptor, which hands them to the operation.
struct ServingSettings {
    bool responder_setting_a = false;
    bool responder_setting_b = false;
};

}  // namespace _kiv::driver

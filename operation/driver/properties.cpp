#include "operation/driver/properties.h"

#include <cinttypes>

#include "operation/driver/session/session_driver.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver {
namespace {

constexpr char kSource[] = "_kiv::driver::KivdProperties";

constexpr std::uint16_t kDefaultAffixCount = 6;

void round_down(std::uint64_t& size, const char* name, std::uint64_t limit, const char* limit_name) {
    if (size <= limit)
        return;
    zelt_log_warn(kSource, "Rounding the %s block size (%" PRIu64 " bytes) to %" PRIu64 " bytes of the %s.", name, size,
                  limit, limit_name);
    size = limit;
}

void round_block_sizes(BlockSizes& sizes, std::uint64_t buffer_size) {
    round_down(sizes.init_content, "initial content", buffer_size, "buffer size");
    round_down(sizes.max_content, "maximum content", buffer_size, "buffer size");
    round_down(sizes.init_header, "initial header", buffer_size, "buffer size");
    round_down(sizes.max_header, "maximum header", buffer_size, "buffer size");
    round_down(sizes.init_content, "initial content", sizes.max_content, "maximum content block size");
    round_down(sizes.init_header, "initial header", sizes.max_header, "maximum header block size");
}

}  // namespace

void KivdProperties::setup(_session::KivdSessionDriver& session, const DriverSettings& settings) {
    settings_ = settings;
    update_als(settings.partial_files);
    avail_interaction_ = session.is_responder();
    message_filters_ = session.has_message_filters();
    responder_setting_ = session.get_responder_setting_b();
    if (session.is_callback_enabled()) {
        session.prepare_callback_output();
        param_output_ = session.get_callback_param_output();
        result_output_ = session.get_callback_result_output();
    }

    BlockSizes& sizes = settings_.block_sizes;
    round_block_sizes(sizes, session.get_sess_buffer_size());
    zelt_log_debug(kSource,
                   "setup init_block=%" PRIu64 "/%" PRIu64 ", max_block=%" PRIu64 "/%" PRIu64
                   ", max_num_files=%u, avail_interaction=%d, outlog_handler=%p",
                   sizes.init_header, sizes.init_content, sizes.max_header, sizes.max_content, settings_.max_num_files,
                   avail_interaction_, static_cast<void*>(settings_.outlog_handler));
}

void KivdProperties::update_als(PartialFileSettings settings) {
    for (std::uint16_t* count : {&settings.prefix_count, &settings.suffix_count}) {
        if (*count == 0)
            *count = kDefaultAffixCount;
    }
    zelt_log_debug(kSource,
                   "update_als %d, prefix=%s(%u), suffix=%s(%u), temp_dir=%s, part_dir=%s, threshold=%" PRId64
                   ", keep_on_abort=%d, keep_on_part_dir=%d, reject_ow_req=%d.",
                   settings.als, settings.prefix.c_str(), settings.prefix_count, settings.suffix.c_str(),
                   settings.suffix_count, settings.temp_dir.c_str(), settings.part_dir.c_str(), settings.threshold,
                   settings.keep_on_abort, settings.keep_on_part_dir, settings.reject_ow_req);
    settings_.partial_files = std::move(settings);
}

}  // namespace _kiv::driver

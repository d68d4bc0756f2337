#include "operation/remove/responder/output_listener.h"

#include <optional>

#include "operation/remove/interaction/result_line.h"
#include "runtime/core/std/log_files/output.h"

namespace _kiv::driver::remove::responder {

bool KivdrRemoveOutputListenerImpl::write_line(const ResultRecord& record) const {
    const std::string_view kind = record.entering_directory ? "DE" : record.leaving_directory ? "DX" : "FR";
    const auto target = target_count_ < 2 ? std::nullopt : std::optional(record.target_index);
    const interaction::ResultLine line(record.status, record.reason, kind, record.file_id, target, record.path);
    return zelt_output_write_line(output_, line.text());
}

}  // namespace _kiv::driver::remove::responder

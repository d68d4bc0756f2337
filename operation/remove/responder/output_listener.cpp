#include "operation/remove/responder/output_listener.h"

#include <optional>

#include "operation/remove/interaction/result_line.h"
#include "runtime/core/std/log_files/output.h"

namespace _kiv::driver::remove::responder {

bool KivdrRemoveOutputListenerImpl::write_line(const ResultRecord& record) const {
    if (record.lines && !zelt_output_takes_lines(output_))
        return true;
    const std::string_view kind = record.entering_directory ? "DE" : record.leaving_directory ? "DX" : "FR";
    const auto target = target_count_ < 2 ? std::nullopt : std::optional(record.target_index);
    const interaction::ResultLine line(record.status, record.reason, kind, record.file_id, target, record.path);
    if (!record.lines)
        return zelt_output_write_line(output_, line.text());
    record.lines->add(line.text());
    return true;
}

bool KivdrRemoveOutputListenerImpl::write(ResultLines& lines) const noexcept {
    if (lines.empty())
        return true;
    const bool written = zelt_output_write_line(output_, lines.text());
    lines.clear();
    return written;
}

}  // namespace _kiv::driver::remove::responder

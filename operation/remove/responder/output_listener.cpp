#include "operation/remove/responder/output_listener.h"

#include "operation/remove/interaction/printable.h"
#include "runtime/core/std/log_files/output.h"

namespace _kiv::driver::remove::responder {

void KivdrRemoveOutputListenerImpl::write_line(const ResultRecord& record) const {
    const char* kind = record.entering_directory ? "DE" : record.leaving_directory ? "DX" : "FR";
    const std::string path = interaction::printable(record.path);
    if (target_count_ < 2)
        zelt_output_write(output_, "%s %04X %s %08X %s", record.status, record.reason, kind, record.file_id,
                          path.c_str());
    else
        zelt_output_write(output_, "%s %04X %s %08X TARGET%u %s", record.status, record.reason, kind, record.file_id,
                          record.target_index, path.c_str());
}

}  // namespace _kiv::driver::remove::responder

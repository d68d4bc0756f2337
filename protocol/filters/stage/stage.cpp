#include "protocol/filters/stage/stage.h"

#include "protocol/base/transport_exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::filter {

using transport::io::KivtIOException;
using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltIllegalStateException;

void Stage::run() {
    zelt_log_debug(source(), "run ...");
    try {
        run_loop();
    } catch (const KivtIOException&) {
        report_current_exception(source());
        failure_handler_.on_run_failed(reason::kTransportFailed);
    } catch (...) {
        report_current_exception(source());
        failure_handler_.on_run_failed(reason::kInternalError);
    }
    set_run_done();
    finish_run();
    zelt_log_debug(source(), "run done.");
}

void Stage::enqueue(msg::MessageRef<> message) {
    try {
        while (!queue_.push(message) && !is_stop_requested())
            queue_.wait_for_space(kLongestWait);
    } catch (const ZeltIllegalStateException&) {
        // Whoever cleared the queue has ended the session already.
    }
}

}  // namespace _kiv::proto::filter

#include "protocol/filters/session_thread.h"

#include <string>

#include "runtime/core/exception.h"

namespace _kiv::proto::filter {

void SessionThread::start() {
    try {
        thread_.start(*this, std::string(source()) + "_thread");
        started_ = true;
    } catch (const zelt::_rt::ZeltException& failure) {
        report_exception(source(), names_.start_failed, failure);
        throw;
    }
}

void SessionThread::stop() {
    thread_.stop();
    wake();
}

void SessionThread::stop_and_mark() {
    marked_ = true;
    stop();
}

void SessionThread::teardown() {
    // The neighbours of a thread that has ended need not exist any more.
    if (is_running())
        stop_and_mark();
    join();
}

}  // namespace _kiv::proto::filter

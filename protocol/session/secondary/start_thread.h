#pragma once

#include <functional>

#include "protocol/filters/session_thread.h"
#include "runtime/core/exception.h"

namespace _kiv::proto {

/// Starts secondary channels beside the thread that runs the session. A failure is only logged: the session goes on
/// with the channels that it has.
class StartThread final : public filter::SessionThread {
public:
    StartThread(const char* source, std::function<void()> work)
        : SessionThread({source, "Starting a session receiver thread was failed. "}), work_(std::move(work)) {}
    ~StartThread() override { teardown(); }

    void run() override {
        try {
            work_();
        } catch (...) {
            zelt::_rt::report_current_exception(source());
        }
        set_run_done();
    }

    /// It is a channel's shutdown that cuts its start short.
    void wake() noexcept override {}

private:
    std::function<void()> work_;
};

}  // namespace _kiv::proto

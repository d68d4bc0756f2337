#pragma once

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "operation/driver/driver.h"
#include "operation/driver/runner.h"
#include "operation/remove/driver/remove_session.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove {

/// What the two remove drivers have in common: the session, the manager, the life of the runners, and the adapter's
/// calls that concern no single entry. A driver is destroyed only after the session has stopped calling its adapter.
template <class Role, class Handler, class Manager>
class RemoveDriverBase : public Role, public Handler {
public:
    void start() final {
        manager_.notify_begin();
        for (KivdRunner* runner : runners_)
            runner->start();
    }

    void abort(Reason reason, Driver::Notify notify) final {
        if (notify == Driver::Notify::kYes && reason != reason::kNone)
            manager_.require_link().set_discarding();
        manager_.abort(reason);
    }

    void join() final {
        manager_.unload();
        for (auto runner = runners_.rbegin(); runner != runners_.rend(); ++runner) {
            (*runner)->stop();
            (*runner)->join();
        }
        manager_.unloaded();
    }

    bool is_running() final {
        SessionLink& link = manager_.require_link();
        return !link.is_drained() || !link.is_no_more_msgs_received();
    }
    void wait_while_running(std::chrono::nanoseconds timeout) final { manager_.require_link().wait_for_end(timeout); }
    Reason get_result_reason() const final { return manager_.get_result_reason(); }

    void notify_req_module_finished(std::uint8_t module_number) override {
        if (await_wiring())
            zelt_log_debug(manager_.get_side().source, "notify_req_module_finished %s mod_num=%u",
                           manager_.get_side().name, module_number);
    }
    void on_req_received(bool fin) override {
        if (fin && await_wiring())
            manager_.notify_fin_received();
    }
    void on_req_sent(bool fin) override {
        if (fin && await_wiring())
            manager_.notify_fin_sent();
    }
    void on_signal_received(Reason reason) final {
        // A signal ends the operation whatever it says, and the reason 0 would pass for success.
        if (await_wiring())
            manager_.notify_failed(reason == reason::kNone ? reason::kSessionAborted : reason);
    }
    void on_signal_sent(Reason reason) final {
        if (await_wiring())
            manager_.fail(reason);
    }
    void on_signal_failed(Reason reason) final {
        if (await_wiring())
            manager_.notify_signal(reason);
    }
    void on_transport_lost() final {
        if (await_wiring() && !(manager_.is_fin_sent() && manager_.is_fin_received()))
            manager_.fail_and_notify(reason::kTransportFailed);
    }

protected:
    RemoveDriverBase(zelt::_rt::Origin origin, std::unique_ptr<RemoveSession> session,
                     const KivdStringConverter& converter)
        : Role(&converter), session_(std::move(session)) {
        if (!session_)
            throw zelt::_rt::ZeltNullPointerException(origin);
        manager_.load();
    }

    /// They start in this order, and are joined in the opposite one.
    void add_runner(KivdRunner& runner) {
        runners_.push_back(&runner);
        manager_.register_module(runner.get_module_state());
    }
    /// For the destructor of the class that holds the runners.
    void join_if_loaded() {
        if (manager_.is_loaded())
            join();
    }

    /// On a session that is already running, the adapter's first call can overtake the wiring, and is held until that
    /// is done. False once the driver has been joined.
    bool await_wiring() { return manager_.is_loaded() || manager_.wait_until_loaded(); }

    const std::unique_ptr<RemoveSession> session_;
    Manager manager_;

private:
    std::vector<KivdRunner*> runners_;
};

}  // namespace _kiv::driver::remove

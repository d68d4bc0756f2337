#pragma once

#include "api/adapters/adapter.h"
#include "kiv/evt/remove.h"
#include "kiv/output/output_listener.h"
#include "operation/remove/responder/event_listener.h"
#include "operation/remove/responder/output_listener.h"

namespace kiv::_mod {

namespace responder = _kiv::driver::remove::responder;

namespace evt {

class KivRemoveEventAPI final : public kiv::evt::remove::KivRemoveEvent {
public:
    void set(const responder::KivdrrEvent& event) noexcept { reason_ = event.get_reason(); }
};

class KivRemoveFileEventAPI final : public kiv::evt::remove::KivRemoveFileEvent {
public:
    void set(const responder::KivdrrFileEvent& event, Reason reason = 0);
};

}  // namespace evt

class KivdrrEventListenerAPI final
    : public Adapter<"kiv::_mod::KivdrrEventListenerAPI", KivdrrEventListenerAPI,
                     kiv::evt::remove::KivRemoveEventListener, responder::KivdrrEventListener> {
    using Listener = kiv::evt::remove::KivRemoveEventListener;
    using Event = evt::KivRemoveEventAPI;
    using FileEvent = evt::KivRemoveFileEventAPI;
    using Step = responder::KivdrrEvent;
    using File = responder::KivdrrFileEvent;

public:
    using Adapter::Adapter;

    void on_begin(const Step& event) override { raise<Event>(&Listener::on_begin, event); }
    void on_completed(const Step& event) override { raise<Event>(&Listener::on_completed, event); }
    void on_failed(const Step& event) override { raise<Event>(&Listener::on_failed, event); }

    void file_on_waiting(const File& event) override { raise<FileEvent>(&Listener::file_on_waiting, event); }
    void file_on_confirming(const File& event) override { raise<FileEvent>(&Listener::file_on_confirming, event); }
    void file_on_accepted(const File& event) override { raise<FileEvent>(&Listener::file_on_accepted, event); }
    void file_on_notifying(const File& event) override { raise<FileEvent>(&Listener::file_on_notifying, event); }
    void file_on_completed(const File& event) override { raise<FileEvent>(&Listener::file_on_completed, event); }
    void file_on_rejected(const File& event) override {
        raise<FileEvent>(&Listener::file_on_rejected, event, event.get_reason());
    }
    void file_on_error(const File& event) override {
        raise<FileEvent>(&Listener::file_on_error, event, event.get_reason());
    }
};

class KivdrRemoveOutputListenerAPI final
    : public Adapter<"kiv::_mod::KivdrRemoveOutputListenerAPI", KivdrRemoveOutputListenerAPI,
                     output::KivRemoveOutputListener, responder::KivdrRemoveOutputListener> {
public:
    using Adapter::Adapter;

    void on_target(std::uint32_t target_index, const std::string& host, std::uint16_t port,
                   const std::string& path) override;
    // The records go to the listener, and none to a file.
    bool write_completed(const responder::ResultRecord& record) override;
    bool write_failed(const responder::ResultRecord& record) override;
    bool write_error(const responder::ResultRecord& record) override;

private:
    using Listener = output::KivRemoveOutputListener;
    using Operation = void (Listener::*)(const output::KivResultRecord&);

    void write(const responder::ResultRecord& record, Operation for_entering, Operation for_leaving,
               Operation for_file) const;
};

}  // namespace kiv::_mod

#pragma once

#include "operation/remove/driver/event.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::responder {

using KivdrrEvent = KivdrEvent;
using KivdrrFileEvent = FileEvent;

/// Follows the entries on the side that commands the remove, from several threads at once. An entry's steps come in
/// the order below, and it ends with exactly one of the last three.
class KivdrrEventListener : public KivdrEventListener {
public:
    /// Never raised on this side.
    virtual void file_on_waiting(const KivdrrFileEvent& event) = 0;
    virtual void file_on_confirming(const KivdrrFileEvent& event) = 0;
    virtual void file_on_accepted(const KivdrrFileEvent& event) = 0;
    virtual void file_on_notifying(const KivdrrFileEvent& event) = 0;
    virtual void file_on_completed(const KivdrrFileEvent& event) = 0;
    virtual void file_on_rejected(const KivdrrFileEvent& event) = 0;
    virtual void file_on_error(const KivdrrFileEvent& event) = 0;
};

/// Logs every event at DEBUG.
class KivdrrEventListenerImpl final : public KivdrrEventListener {
public:
    /// Whether it would write any line, asked before each event is passed to it: every entry has several.
    static bool is_heard() noexcept {
        return zelt::_std::is_logged(zelt::_std::LogChannel::kApplication, zelt::_std::LogLevel::kDebug);
    }

    void on_begin(const KivdrrEvent& event) override;
    void on_completed(const KivdrrEvent& event) override;
    void on_failed(const KivdrrEvent& event) override;

    void file_on_waiting(const KivdrrFileEvent& event) override;
    void file_on_confirming(const KivdrrFileEvent& event) override;
    void file_on_accepted(const KivdrrFileEvent& event) override;
    void file_on_notifying(const KivdrrFileEvent& event) override;
    void file_on_completed(const KivdrrFileEvent& event) override;
    void file_on_rejected(const KivdrrFileEvent& event) override;
    void file_on_error(const KivdrrFileEvent& event) override;
};

}  // namespace _kiv::driver::remove::responder

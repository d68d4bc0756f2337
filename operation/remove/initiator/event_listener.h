#pragma once

#include "operation/remove/driver/event.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::initiator {

using KivdriEvent = KivdrEvent;
using KivdriFileEvent = FileEvent;

/// Follows the entries on the side that holds them, from several threads at once. An entry's steps come in the order
/// below, and it ends with exactly one of the last three.
class KivdriEventListener : public KivdrEventListener {
public:
    virtual void file_on_waiting(const KivdriFileEvent& event) = 0;
    virtual void file_on_confirming(const KivdriFileEvent& event) = 0;
    virtual void file_on_accepted(const KivdriFileEvent& event) = 0;
    virtual void file_on_deleting(const KivdriFileEvent& event) = 0;
    virtual void file_on_deleted(const KivdriFileEvent& event) = 0;
    virtual void file_on_notifying(const KivdriFileEvent& event) = 0;
    virtual void file_on_completed(const KivdriFileEvent& event) = 0;
    virtual void file_on_rejected(const KivdriFileEvent& event) = 0;
    virtual void file_on_error(const KivdriFileEvent& event) = 0;
};

/// Logs every event at DEBUG.
class KivdriEventListenerImpl final : public KivdriEventListener {
public:
    /// Whether it would write any line, asked before each event is passed to it: every entry has several.
    static bool is_heard() noexcept {
        return zelt::_std::is_logged(zelt::_std::LogChannel::kApplication, zelt::_std::LogLevel::kDebug);
    }

    void on_begin(const KivdriEvent& event) override;
    void on_completed(const KivdriEvent& event) override;
    void on_failed(const KivdriEvent& event) override;

    void file_on_waiting(const KivdriFileEvent& event) override;
    void file_on_confirming(const KivdriFileEvent& event) override;
    void file_on_accepted(const KivdriFileEvent& event) override;
    void file_on_deleting(const KivdriFileEvent& event) override;
    void file_on_deleted(const KivdriFileEvent& event) override;
    void file_on_notifying(const KivdriFileEvent& event) override;
    void file_on_completed(const KivdriFileEvent& event) override;
    void file_on_rejected(const KivdriFileEvent& event) override;
    void file_on_error(const KivdriFileEvent& event) override;
};

}  // namespace _kiv::driver::remove::initiator

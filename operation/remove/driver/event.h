#pragma once

#include <string>

#include "operation/driver/driver.h"
#include "operation/remove/driver/entry.h"

namespace _kiv::driver::remove {

/// The beginning or the end of a whole remove.
class KivdrEvent : public KivdEvent {
public:
    explicit KivdrEvent(Reason reason = reason::kNone) : reason_(reason) {}

    Reason get_reason() const noexcept { return reason_; }
    void set_reason(Reason reason) noexcept { reason_ = reason; }

private:
    Reason reason_;
};

/// One step of one entry. It borrows the entry's path, so it is good only during the call that it is passed to.
class FileEvent {
public:
    FileEvent(FileId file_id, const std::string& path, EntryOutcome outcome = {}, Reason reason = reason::kNone)
        : file_id_(file_id), path_(path), outcome_(outcome), reason_(reason) {}
    FileEvent(FileId, std::string&&, EntryOutcome = {}, Reason = reason::kNone) = delete;

    FileId get_file_id() const noexcept { return file_id_; }
    const std::string& get_path() const noexcept { return path_; }
    bool is_deleted() const noexcept { return outcome_.deleted; }
    bool is_parent_deleted() const noexcept { return outcome_.parent_deleted; }
    Reason get_reason() const noexcept { return reason_; }

private:
    FileId file_id_;
    const std::string& path_;
    EntryOutcome outcome_;
    Reason reason_;
};

/// Hears `on_begin` and then at most one of the other two, on any of the driver's or the session's threads.
class KivdrEventListener : public KivdEventListener {
public:
    virtual void on_begin(const KivdrEvent& event) = 0;
    virtual void on_completed(const KivdrEvent& event) = 0;
    /// The reason is 0 when the failure was this side's own.
    virtual void on_failed(const KivdrEvent& event) = 0;
};

}  // namespace _kiv::driver::remove

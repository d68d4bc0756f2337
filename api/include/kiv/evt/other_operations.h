#pragma once

// The events of the operations for which this library has no provider. Nothing here raises them.

#include <cstdint>
#include <string>

#include "kiv/evt/event.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::evt {

/// One path that an operation has made, or was to make.
class PathEvent : public OutcomeEvent {
    KIV_READING(std::uint32_t, get_target_index, target_index_);
    KIV_READING(std::uint32_t, get_file_id, file_id_);
    KIV_READING(std::string, get_path, path_);
    KIV_READING(bool, is_done, done_);
};

namespace link {
class KivLinkEvent : public OutcomeEvent {};
class KivLinkFileEvent : public PathEvent {};
class KivLinkEventListener : public FileListener<KivLinkEvent, KivLinkFileEvent> {};
}  // namespace link

namespace rename {
class KivRenameEvent : public OutcomeEvent {};
class KivRenameFileEvent : public PathEvent {};
class KivRenameEventListener : public FileListener<KivRenameEvent, KivRenameFileEvent> {};
}  // namespace rename

namespace mkd {
class KivMakeDirectoryEvent : public OutcomeEvent {};

class KivMakeDirectoryDirectoryEvent : public PathEvent {
    KIV_READING(bool, is_parent_created, parent_created_);
};

class KivMakeDirectoryEventListener : public OutcomeListener<KivMakeDirectoryEvent> {
public:
    virtual void directory_on_waiting(const KivMakeDirectoryDirectoryEvent& event) = 0;
    virtual void directory_on_creating(const KivMakeDirectoryDirectoryEvent& event) = 0;
    virtual void directory_on_notifying(const KivMakeDirectoryDirectoryEvent& event) = 0;
    virtual void directory_on_completed(const KivMakeDirectoryDirectoryEvent& event) = 0;
    virtual void directory_on_rejected(const KivMakeDirectoryDirectoryEvent& event) = 0;
    virtual void directory_on_error(const KivMakeDirectoryDirectoryEvent& event) = 0;
};
}  // namespace mkd

namespace chattr {
class KivChangeAttributeEvent : public OutcomeEvent {};
class KivChangeAttributeEventListener : public OutcomeListener<KivChangeAttributeEvent> {};
}  // namespace chattr

namespace cwd {
class KivChangeWorkingDirectoryEvent : public OutcomeEvent {};
class KivChangeWorkingDirectoryEventListener : public OutcomeListener<KivChangeWorkingDirectoryEvent> {};
}  // namespace cwd

namespace pwd {
class KivPrintWorkingDirectoryEvent : public OutcomeEvent {};
class KivPrintWorkingDirectoryEventListener : public OutcomeListener<KivPrintWorkingDirectoryEvent> {};
}  // namespace pwd

namespace list {
class KivListEvent : public OutcomeEvent {};
class KivListEventListener : public OutcomeListener<KivListEvent> {};
}  // namespace list

namespace listraw {
class KivListRawEvent : public OutcomeEvent {};
class KivListRawEventListener : public OutcomeListener<KivListRawEvent> {};
}  // namespace listraw

namespace rop {
class KivRemoteOperationEvent : public OutcomeEvent {};
class KivRemoteOperationEventListener : public OutcomeListener<KivRemoteOperationEvent> {};
}  // namespace rop

}  // namespace kiv::evt

#include "kiv/detail/field_macros_end.h"

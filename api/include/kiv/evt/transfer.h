#pragma once

// The events of a transfer, for which this library has no provider. Nothing here raises them.

#include <cstdint>
#include <string>

#include "kiv/evt/event.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::evt::transfer {

class KivTransferEvent : public OutcomeEvent {};

class TransferFileEvent : public OutcomeEvent {
    KIV_READING(std::uint32_t, get_target_index, target_index_);
    KIV_READING(std::uint32_t, get_file_id, file_id_);
    KIV_READING(bool, is_directory, directory_);
    KIV_READING(bool, is_symbolic_link, symbolic_link_);
    KIV_READING(bool, is_resumed, resumed_);
    KIV_READING(std::string, get_path, path_);
    KIV_READING(std::string, get_source_path, source_path_);
    KIV_READING(std::string, get_destination_path, destination_path_);
    KIV_READING(std::uint64_t, get_size, size_);
    KIV_READING(std::uint64_t, get_offset, offset_);
    KIV_READING(std::uint64_t, get_transferred, transferred_);
};

class KivTransferInitiatorFileEvent : public TransferFileEvent {};
class KivTransferResponderFileEvent : public TransferFileEvent {};

class FileSyncEvent : public OutcomeEvent {
    KIV_READING(std::uint32_t, get_file_id, file_id_);
    KIV_READING(std::string, get_path, path_);
};

class KivTransferInitiatorFileSyncEvent : public FileSyncEvent {};

class KivTransferResponderFileSyncEvent : public FileSyncEvent {
    KIV_READING(bool, is_deleted, deleted_);
};

class KivTransferEventListener : public OutcomeListener<KivTransferEvent> {
public:
    virtual void on_progress(const KivTransferEvent& event) = 0;
};

/// What both roles hear of a file that is transferred, and of one that is synchronised.
template <class FileEvent, class SyncEvent>
class RoleListener : public KivTransferEventListener {
public:
    virtual void file_on_waiting(const FileEvent& event) = 0;
    virtual void file_on_confirming(const FileEvent& event) = 0;
    virtual void file_on_accepted(const FileEvent& event) = 0;
    virtual void file_on_opened(const FileEvent& event) = 0;
    virtual void file_on_transferring(const FileEvent& event) = 0;
    virtual void file_on_transferred(const FileEvent& event) = 0;
    virtual void file_on_verifying(const FileEvent& event) = 0;
    virtual void file_on_notifying(const FileEvent& event) = 0;
    virtual void file_on_completed(const FileEvent& event) = 0;
    virtual void file_on_rejected(const FileEvent& event) = 0;
    virtual void file_on_error(const FileEvent& event) = 0;

    virtual void sync_on_waiting(const SyncEvent& event) = 0;
    virtual void sync_on_confirming(const SyncEvent& event) = 0;
    virtual void sync_on_accepted(const SyncEvent& event) = 0;
    virtual void sync_on_notifying(const SyncEvent& event) = 0;
    virtual void sync_on_completed(const SyncEvent& event) = 0;
    virtual void sync_on_rejected(const SyncEvent& event) = 0;
    virtual void sync_on_error(const SyncEvent& event) = 0;
};

class KivTransferResponderEventListener
    : public RoleListener<KivTransferResponderFileEvent, KivTransferResponderFileSyncEvent> {};

class KivTransferInitiatorEventListener
    : public RoleListener<KivTransferInitiatorFileEvent, KivTransferInitiatorFileSyncEvent> {
public:
    virtual void file_on_found(const KivTransferInitiatorFileEvent& event) = 0;
    virtual void file_on_requested(const KivTransferInitiatorFileEvent& event) = 0;
    virtual void file_on_skipped(const KivTransferInitiatorFileEvent& event) = 0;
};

}  // namespace kiv::evt::transfer

#include "kiv/detail/field_macros_end.h"

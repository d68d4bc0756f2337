#pragma once

#include <cstdint>
#include <string>

#include "kiv/evt/event.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::evt::remove {

class KivRemoveEvent : public OutcomeEvent {};

class KivRemoveFileEvent : public OutcomeEvent {
    KIV_READING(std::uint32_t, get_file_id, file_id_);
    KIV_READING(std::string, get_path, path_);
    KIV_READING(bool, is_deleted, deleted_);
    KIV_READING(bool, is_parent_deleted, parent_deleted_);
};

class KivRemoveEventListener : public FileListener<KivRemoveEvent, KivRemoveFileEvent> {};

}  // namespace kiv::evt::remove

#include "kiv/detail/field_macros_end.h"

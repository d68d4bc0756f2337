#pragma once

// What the two sides of a remove say to each other about one entry.

#include <cstdint>
#include <string_view>

#include "protocol/base/reason.h"

namespace _kiv::driver::remove {

using proto::Reason;

/// Numbers the entries of one operation, from 1.
using FileId = std::uint32_t;

/// What kind of entry it is. Fixed when the entry is found.
struct EntryTraits {
    bool directory = false;
    /// The record before a directory's first entry, which removes nothing.
    bool entering_directory = false;
    /// The record after a directory's last entry, which removes the directory.
    bool leaving_directory = false;
    /// The user is to be asked even without a prompting option.
    bool asks_confirmation = false;
    /// Shown in the question.
    bool write_protected = false;
    // Both are set for whatever a directory's walk has produced, and clear for a target that is a file or a link.
    bool walk_mark1 = false;
    bool walk_mark2 = false;
};

/// What came of a removal.
struct EntryOutcome {
    bool deleted = false;
    /// Every directory that the entry was the last of has gone with it.
    bool parent_deleted = false;
};

/// One entry of a file request message, as the responder receives it.
struct FileRequest {
    enum class Kind : std::uint8_t { kUnknown, kConfirmation, kNotification };

    Kind kind = Kind::kUnknown;
    std::uint32_t source_index = 0;
    FileId file_id = 0;
    /// In the host's encoding, with "/" between its names. A notification has none. It points into the message, or
    /// into the reader's buffer, and holds only while the request is handled.
    std::string_view path = {};
    EntryTraits traits = {};
    EntryOutcome outcome = {};
    /// Not 0: the initiator has given the entry up and awaits no answer.
    Reason reason = reason::kNone;
};

}  // namespace _kiv::driver::remove

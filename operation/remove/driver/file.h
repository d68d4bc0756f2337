#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "operation/driver/files/operation_file.h"
#include "operation/remove/driver/entry.h"

namespace _kiv::driver::remove {

/// Where an entry stands. The responder knows neither `kDeleting` nor `kDeleted`.
enum class FileState : std::uint8_t {
    kWaiting = 0,
    kConfirming = 1,
    kAccepted = 18,
    kDeleting = 33,
    kDeleted = 34,
    kNotifying = 49,
    kCompleted = 127,
    kRejected = 254,
    kError = 255,
};

/// One entry of a remove, on either side. It passes from thread to thread through queues; only its state is looked at
/// by two threads at once.
class KivdrFile : public KivdOperationFile {
public:
    KivdrFile(std::uint32_t target_index, FileId file_id, std::string relative_path, EntryTraits traits)
        : target_index_(target_index), file_id_(file_id), relative_path_(std::move(relative_path)), traits_(traits) {}

    /// Makes an ended entry that nobody else holds any longer into a new one, as the constructor would make it.
    void renew(std::uint32_t target_index, FileId file_id, std::string&& relative_path, EntryTraits traits) noexcept {
        relative_path_ = std::move(relative_path);
        reset(target_index, file_id, traits);
    }
    /// The same with a path that is copied into the room of the old one.
    void renew(std::uint32_t target_index, FileId file_id, std::string_view relative_path, EntryTraits traits) {
        relative_path_.assign(relative_path);
        reset(target_index, file_id, traits);
    }
    /// For an ended entry that nobody else holds: the path's room, for the entry that will be made in its place.
    std::string take_relative_path() noexcept { return std::exchange(relative_path_, {}); }

    std::uint32_t get_target_index() const noexcept { return target_index_; }
    FileId get_file_id() const noexcept { return file_id_; }
    /// The path that travels and that the user sees: "a" for a target that is a file, "./sub/b" below a directory.
    const std::string& get_relative_path() const noexcept { return relative_path_; }
    const EntryTraits& get_traits() const noexcept { return traits_; }

    const EntryOutcome& get_outcome() const noexcept { return outcome_; }
    void set_outcome(EntryOutcome outcome) noexcept { outcome_ = outcome; }

    FileState get_file_state() const noexcept { return FileState{get_state()}; }
    void set_file_state(FileState state, Reason reason = reason::kNone) noexcept {
        set_state(static_cast<State>(state), reason);
    }

private:
    void reset(std::uint32_t target_index, FileId file_id, EntryTraits traits) noexcept {
        set_file_state(FileState::kWaiting);
        target_index_ = target_index;
        file_id_ = file_id;
        traits_ = traits;
        outcome_ = {};
    }

    std::uint32_t target_index_;
    FileId file_id_;
    std::string relative_path_;
    EntryTraits traits_;
    EntryOutcome outcome_;
};

}  // namespace _kiv::driver::remove

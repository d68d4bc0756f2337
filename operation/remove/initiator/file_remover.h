#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "operation/driver/runner.h"
#include "operation/remove/initiator/file.h"

namespace _kiv::driver::remove::initiator {

class KivdriFileRequester;
class KivdriManager;
class Unlinker;

/// Removes the entries that the peer has accepted, and the directories that they were the last of. No other thread
/// removes anything.
class KivdriFileRemover final : public KivdRunner {
public:
    explicit KivdriFileRemover(KivdriManager& manager);

    void connect(KivdriFileRequester& requester) noexcept { requester_ = &requester; }

private:
    PerformCode step() override;
    /// Takes the next batch from the requester once this one is used up.
    bool has_accepted();
    FilePointer take_accepted();

    void remove_file(FilePointer file, Unlinker& unlinker);
    /// Sets the entry's outcome, or gives the reason why it has none.
    Reason remove_entry(KivdriFile& file, Unlinker& unlinker);
    bool remove_emptied_parents(const KivdriFile& file, Unlinker& unlinker);
    void fail_file(KivdriFile& file, Reason reason);
    void fail_directory(const KivdriFile& last_entry, const Directory& directory, Reason reason);

    KivdriManager& manager_;
    KivdriFileRequester* requester_ = nullptr;
    /// Taken from the requester. Those from `next_accepted_` on are yet to be dealt with.
    std::vector<FilePointer> accepted_;
    std::size_t next_accepted_ = 0;
    /// Dealt with during this step. They go to the requester together.
    std::vector<FilePointer> removed_;
    /// How long this step may remove for.
    std::chrono::steady_clock::duration step_duration_;
};

}  // namespace _kiv::driver::remove::initiator

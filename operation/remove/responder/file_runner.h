#pragma once

#include <atomic>
#include <vector>

#include "operation/driver/files/operation_file.h"
#include "operation/driver/runner.h"
#include "operation/remove/responder/manager.h"

namespace _kiv::driver::remove::responder {

/// A runner that answers the entries which the session's thread hands to it, in their order, until the peer has sent
/// its last. What is handed over needs no bound, since the manager admits only so many entries.
class FileRunner : public KivdRunner {
public:
    /// Hands over the entries that a message has brought, under one lock, and wakes the runner. From the session's
    /// thread.
    void hand_over();
    /// Nothing more will be handed over.
    void mark_done();

protected:
    FileRunner(KivdrrManager& manager, const Module& module)
        : KivdRunner(manager, module), manager_(manager), source_(module.name) {}

    /// On the session's thread. The entry waits for `hand_over`, which the driver calls once a message.
    void enqueue(FilePointer&& file) { arrived_.push_back(std::move(file)); }
    virtual void handle(KivdrrFile& file) = 0;
    /// The answer goes with those of the step's other entries, once all are handled or at `send_answers`.
    void answer(const KivdrrFile& file, Reason reason) { answers_.push_back({file.get_file_id(), reason}); }
    /// Writes the step's result lines, then sends its answers: an answer lets the peer forget its entry, whose line
    /// must be there by then.
    void send_answers();
    PerformCode step() override;

    KivdrrManager& manager_;
    /// Of the entries that this runner has ended in its step.
    ResultLines lines_;

private:
    void on_finished_unannounced() final { manager_.check_all_stopped(); }
    const char* source_;
    /// The session thread's entries of the message that it is reading.
    std::vector<FilePointer> arrived_;
    KivdOperationFileHandover<KivdrrFile> handed_;
    /// The oldest of the entries not yet handled, as many as a step may handle.
    std::vector<FilePointer> batch_;
    /// Of the step's entries, not yet offered.
    std::vector<ResponderLink::FileAnswer> answers_;
    std::atomic<bool> done_ = false;
};

}  // namespace _kiv::driver::remove::responder

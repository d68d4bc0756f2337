#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "operation/driver/runner.h"
#include "operation/remove/responder/manager.h"
#include "runtime/core/adaptive_mutex.h"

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
    void send_answers();
    PerformCode step() override;

    KivdrrManager& manager_;

private:
    void on_finished_unannounced() final { manager_.check_all_stopped(); }
    /// The oldest of the entries not yet handled, as many as a step may handle. Once `taken_` is worked through, it
    /// takes whatever has been handed over since.
    std::span<FilePointer> next_batch();

    const char* source_;
    /// The session thread's entries of the message that it is reading.
    std::vector<FilePointer> arrived_;
    /// Handed over and not yet taken. Mostly the two threads swap whole vectors here, so that no entry is copied and
    /// the vectors keep their room.
    zelt::AdaptiveMutex handed_mutex_;
    std::vector<FilePointer> handed_;
    /// Taken from `handed_` whole, and worked through from `next_` on, a step at a time.
    std::vector<FilePointer> taken_;
    std::size_t next_ = 0;
    /// Of the step's entries, not yet offered.
    std::vector<ResponderLink::FileAnswer> answers_;
    std::atomic<bool> done_ = false;
};

}  // namespace _kiv::driver::remove::responder

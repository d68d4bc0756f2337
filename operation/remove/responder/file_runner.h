#pragma once

#include <atomic>
#include <vector>

#include "operation/driver/runner.h"
#include "operation/remove/responder/manager.h"

namespace _kiv::driver::remove::responder {

/// A runner that answers the entries which the session's thread queues for it, in their order, until the peer has sent
/// its last. The queue needs no bound, since the manager admits only so many entries.
class FileRunner : public KivdRunner {
public:
    /// Nothing more will be queued.
    void mark_done();

protected:
    FileRunner(KivdrrManager& manager, const Module& module)
        : KivdRunner(manager, module), manager_(manager), source_(module.name) {}

    /// Does not wake the runner: the driver does that once a message.
    void enqueue(FilePointer file);
    virtual void handle(KivdrrFile& file) = 0;
    /// The answer goes with those of the step's other entries, once all are handled or at `send_answers`.
    void answer(const KivdrrFile& file, Reason reason) { answers_.push_back({file.get_file_id(), reason}); }
    void send_answers();
    PerformCode step() override;

    KivdrrManager& manager_;

private:
    using Queue = KivdOperationFileQueue<KivdrrFile>;

    void on_finished_unannounced() final { manager_.check_all_stopped(); }

    const char* source_;
    Queue queue_{Queue::kUnlimited};
    std::vector<FilePointer> batch_;
    /// Of the step's entries, not yet offered.
    std::vector<ResponderLink::FileAnswer> answers_;
    std::atomic<bool> done_ = false;
};

}  // namespace _kiv::driver::remove::responder

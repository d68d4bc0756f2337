#pragma once

#include <vector>

#include "operation/remove/responder/file_runner.h"

namespace _kiv::driver::remove::responder {

/// Acknowledges what the peer says of each allowed entry, and ends the entry accordingly.
class KivdrrFileMonitor final : public FileRunner {
public:
    explicit KivdrrFileMonitor(KivdrrManager& manager);

    /// From the session's thread. With a reason the entry ends at once, unacknowledged, with its line among `lines`.
    void offer_notification(FilePointer&& file, Reason reason, ResultLines& lines);

private:
    PerformCode step() override;
    void handle(KivdrrFile& file) override;

    /// The step's completed entries, which leave the map together once it is done.
    std::vector<FileId> completed_;
};

}  // namespace _kiv::driver::remove::responder

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operation/driver/runner.h"
#include "operation/remove/initiator/file_finder_context.h"

namespace _kiv::driver::remove::initiator {

class KivdriFileRequester;
class KivdriManager;

/// Walks the targets, one after another and each depth-first, and hands what it finds to the requester.
class KivdriFileFinder final : public KivdRunner {
public:
    explicit KivdriFileFinder(KivdriManager& manager);

    // The wiring.
    void connect(KivdriFileRequester& requester);
    void setup_targets();

    // From the session's thread.
    /// Throws `KivdException` after `close_targets`.
    void add_target(const std::string& text);
    void close_targets();

private:
    std::unique_ptr<KivdriTarget> setup_make_entry(const std::string& text, std::uint32_t index) const;
    std::string absolute_path_of(const std::string& text) const;

    PerformCode step() override;
    PerformCode advance();
    bool admit_pending();
    void open_target(const KivdriTarget& target);
    void open_directory(const KivdriTarget& target, const Site& site);
    void step_context();
    void abort_as_missing();

    KivdriManager& manager_;
    KivdriFileRequester* requester_ = nullptr;
    /// What the last insert handed back, for the walk to make its next entry in.
    FilePointer spare_;
    std::optional<WalkSettings> settings_;
    KivdInputFileList targets_;

    /// From the target down to the directory that is being listed.
    std::vector<std::unique_ptr<KivdriFileFinderContext>> contexts_;
    /// Found, but not yet admitted by the manager.
    FilePointer pending_;
    /// Admitted during this step. They go to the requester together.
    std::vector<FilePointer> found_;
    /// How many entries this step may find at most.
    int advances_;
};

}  // namespace _kiv::driver::remove::initiator

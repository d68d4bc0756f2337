#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operation/remove/driver/block_size_notice.h"
#include "operation/remove/responder/file_runner.h"

namespace _kiv::driver::remove::responder {

/// Says yes or no to each of the peer's requests, and asks the user where the options or the peer demand it. An open
/// question holds up all later answers.
class KivdrrFileResponder final : public FileRunner {
public:
    explicit KivdrrFileResponder(KivdrrManager& manager);

    // From the session's thread.
    /// With a reason the entry ends at once, unanswered, with its line among `lines`.
    void offer_request(FilePointer&& file, Reason reason, ResultLines& lines);
    void notify_block_size(std::uint32_t size) { block_size_.notify(size); }

private:
    /// A directory that the peer has asked to enter and has not yet left.
    struct KivdrrFileResponderDirContext {
        std::string path;
        /// Entering it, or a directory above it, was refused.
        bool declined = false;
    };

    PerformCode step() override;
    void handle(KivdrrFile& file) override;

    // Each tells whether the directory that it deals with was declined.
    bool enter_directory(const std::string& path);
    bool leave_directory(const std::string& path);
    bool check_current_directory(const std::string& path) const;

    /// What the options, or the user, said of an entry. An end of the run during its question is no answer at all.
    enum class Verdict { kAllowed, kDeclined, kCutShort };

    Verdict judge(const KivdrrFile& file, bool in_declined_directory);
    Verdict ask(const KivdrrFile& file);

    std::vector<KivdrrFileResponderDirContext> directories_;
    bool confirmed_once_ = false;
    BlockSizeNotice block_size_;
};

}  // namespace _kiv::driver::remove::responder

#pragma once

#include <unistd.h>

#include <optional>

#include <gmock/gmock.h>

#include "operation/remove/node/loader.h"
#include "protocol/codec/file/path_requests.h"
#include "runtime/core/std/log_files/output.h"
#include "tests/operation/remove/driver/direct_session.h"
#include "tests/support/temp_dir.h"

namespace test {

using Lines = std::vector<std::string>;

/// The longest relative path that a walk offers in UTF-8.
inline constexpr std::size_t kLongestPath =
    _kiv::proto::msg::_struct::body::KivpStructRemoveFileRequestExtensionBody::kMaxPathLength;

/// Root passes every permission check, and could do real harm if a test went wrong.
class WithoutPrivileges {
public:
    WithoutPrivileges() { EXPECT_TRUE(!was_root_ || seteuid(kNobody) == 0); }
    ~WithoutPrivileges() { EXPECT_TRUE(!was_root_ || seteuid(0) == 0); }

private:
    static constexpr uid_t kNobody = 65534;
    const bool was_root_ = geteuid() == 0;
};

/// Both drivers, joined directly, on a temporary tree that is the serving side's current directory.
class RemoveFixture : public testing::Test, private interaction::KivdrRemoveConfirmationEventHandler {
protected:
    using Question = interaction::KivdrRemoveConfirmationEvent;

    static constexpr RemoveOptions kRecursive{.recursive = true};
    static constexpr RemoveOptions kRecursiveAsking{.recursive = true, .prompt_every = true};

    explicit RemoveFixture(_kiv::proto::version::Version peer = _kiv::proto::version::kCurrentVersion);
    ~RemoveFixture() override;

    /// Names that end in "/" are directories.
    void make(const Lines& names) const;
    void add_root(const std::string& name, bool may_delete = true);
    void benchmark(std::uint32_t file_count);

    /// `prepare`, `start` and `finish`. Returns the client's result.
    Reason run(Request request);
    void prepare(Request request);
    void start();
    Reason finish();

    /// The result lines of the client, or of the server, without the file ids unless they are asked for.
    Lines lines(bool with_ids = false, const char* side = "client") const;

    WithoutPrivileges unprivileged_;
    TempDir tree_;
    TempDir records_;
    _kiv::proto::KivpSessionProperties properties_;
    IdleHandler handler_{properties_};
    _kiv::driver::KivdStringConverter converter_;

    /// Answers the questions; yes when it is not set.
    std::function<bool(const Question&)> user_;
    Lines questions_;
    /// Every path that has reached the client, and the last reason that came with an entry.
    Lines paths_sent_;
    Reason last_reason_sent_ = 0;
    /// Sees each entry on its way to the client, and may change it.
    std::function<void(FileRequest&)> on_request_;

    std::unique_ptr<zelt_log_handler> client_output_;
    std::unique_ptr<zelt_log_handler> server_output_;
    std::optional<DirectInitiatorLink> server_link_;
    std::optional<DirectResponderLink> client_link_;
    std::unique_ptr<KivdrInitiator> server_;
    std::unique_ptr<KivdrResponder> client_;

private:
    Response handle_confirmation(const Question& question) override;
    void disconnect();
};

}  // namespace test

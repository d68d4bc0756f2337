#pragma once

// The question whether an entry may be removed.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "runtime/io/interaction.h"

namespace _kiv::driver::remove::interaction {

class KivdrRemoveConfirmationEvent final : public zelt::util::interaction::ZeltConfirmationEvent {
public:
    /// As the peer sent it; see `printable`.
    const std::string& get_path() const noexcept { return path_; }
    void set_path(std::string path) { path_ = std::move(path); }

    bool is_directory() const noexcept { return directory_; }
    void set_directory(bool directory) noexcept { directory_ = directory; }
    /// The question is whether to descend into the directory.
    bool is_entering_directory() const noexcept { return entering_directory_; }
    void set_entering_directory(bool entering) noexcept { entering_directory_ = entering; }
    /// The question is whether to remove the directory whose entries have been gone through.
    bool is_leaving_directory() const noexcept { return leaving_directory_; }
    void set_leaving_directory(bool leaving) noexcept { leaving_directory_ = leaving; }
    bool is_write_protected() const noexcept { return write_protected_; }
    void set_write_protected(bool write_protected) noexcept { write_protected_ = write_protected; }

    /// True once the operation has ended and nobody waits for the answer any more.
    bool is_cancelled() const { return cancelled_ && cancelled_(); }
    void set_cancellation(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

private:
    std::string path_;
    bool directory_ = false;
    bool entering_directory_ = false;
    bool leaving_directory_ = false;
    bool write_protected_ = false;
    std::function<bool()> cancelled_;
};

class KivdrRemoveConfirmationEventResponse final : public zelt::util::interaction::ZeltConfirmationEventResponse {
public:
    explicit KivdrRemoveConfirmationEventResponse(bool answer) : answer_(answer) {}

    static std::unique_ptr<KivdrRemoveConfirmationEventResponse> create(bool answer) {
        return std::make_unique<KivdrRemoveConfirmationEventResponse>(answer);
    }

    bool get_answer() const noexcept { return answer_; }
    bool is_confirmed() const override { return answer_; }

private:
    bool answer_;
};

/// Asked on the file responder's thread, one question at a time.
class KivdrRemoveConfirmationEventHandler : public zelt::util::interaction::ZeltInteractiveEventHandler {
public:
    using Response = std::unique_ptr<zelt::util::interaction::ZeltInteractiveEventResponse>;

    Response handle(const zelt::util::interaction::ZeltInteractiveEvent& event) final;
    /// A `KivdrRemoveConfirmationEventResponse`; null counts as no.
    virtual Response handle_confirmation(const KivdrRemoveConfirmationEvent& event) = 0;
};

/// Asks on the terminal. Only a line that begins with a "y" of either case is a yes.
class KivdrRemoveConfirmationEventDefaultHandler final : public KivdrRemoveConfirmationEventHandler {
public:
    static KivdrRemoveConfirmationEventDefaultHandler& get_instance();

    Response handle_confirmation(const KivdrRemoveConfirmationEvent& event) override;
};

}  // namespace _kiv::driver::remove::interaction

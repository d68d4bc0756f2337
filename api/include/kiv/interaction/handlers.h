#pragma once

// A handler answers in place of the terminal. It belongs to the application and outlives the command. The thread that
// asks waits for the answer; a handler that has none throws a `std::exception`, which counts as a refusal.

#include <string>

namespace kiv::interaction {

/// `extra` arrives empty and is the handler's to use: nothing reads it afterwards.
class KivSecurityInteractionHandler {
public:
    virtual ~KivSecurityInteractionHandler() = default;

    virtual std::string request_username(const std::string& remote_host, std::string& extra) = 0;
    /// Host and user are empty when they are not to be shown, and `prompt` when a password is meant. `message` is to be
    /// shown before the question.
    virtual std::string request_passphrase(const std::string& remote_host, const std::string& user_name,
                                           const std::string& prompt, const std::string& message,
                                           std::string& extra) = 0;
    /// The known-hosts file has no key for the host, or another one. True trusts this key and records it there.
    virtual bool confirm_host_key(const std::string& host_name, const std::string& fingerprint_algorithm,
                                  const std::string& fingerprint, bool new_host, bool changed, std::string& extra) = 0;
};

class KivRemoveInteractionHandler {
public:
    virtual ~KivRemoveInteractionHandler() = default;

    /// True allows it. `entering` asks whether to descend into a directory, `leaving` whether to remove the one left.
    virtual bool confirm_remove(const std::string& path, bool is_directory, bool entering, bool leaving,
                                bool write_protected) = 0;
};

class KivRenameInteractionHandler {
public:
    virtual ~KivRenameInteractionHandler() = default;

    virtual bool confirm_overwrite(const std::string& path) = 0;
};

class KivLinkInteractionHandler {
public:
    virtual ~KivLinkInteractionHandler() = default;

    virtual bool confirm_replace(const std::string& path) = 0;
};

class KivTransferInteractionHandler {
public:
    virtual ~KivTransferInteractionHandler() = default;
};

/// The questions that either role of a transfer asks.
class TransferQuestions : public KivTransferInteractionHandler {
public:
    virtual bool confirm_transfer(const std::string& path) = 0;
    virtual bool confirm_overwrite(const std::string& path) = 0;
    virtual bool confirm_resume(const std::string& path) = 0;
    virtual bool confirm_delete(const std::string& path) = 0;
};

class KivTransferInitiatorInteractionHandler : public TransferQuestions {};
class KivTransferResponderInteractionHandler : public TransferQuestions {};

}  // namespace kiv::interaction

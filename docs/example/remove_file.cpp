// Removes one file on a server through the kiv library, once the user has typed its name.
//
//     remove_file USER HOST PORT PATH
//
// It logs in with ~/.kiv/id_rsa, and only to a server whose key is in ~/.kiv/known_hosts.

#include <kiv/codes.h>
#include <kiv/command/remove_command.h>
#include <kiv/library.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

using kiv::KivLibrary;
using kiv::command::KivRemoveCommand;
using kiv::command::KivRemoveCommandProperties;
using kiv::evt::remove::KivRemoveEvent;
using kiv::evt::remove::KivRemoveFileEvent;

/// The server removes nothing until this has said yes.
class TypeTheName final : public kiv::interaction::KivRemoveInteractionHandler {
public:
    bool confirm_remove(const std::string& path, bool /*is_directory*/, bool /*entering*/, bool /*leaving*/,
                        bool /*write_protected*/) override {
        std::cout << "Type \"" << path << "\" to remove it: " << std::flush;
        std::string answer;
        return std::getline(std::cin, answer) && answer == path;
    }
};

/// Prints how each file ends. The library calls it on its own threads.
class Reporter final : public kiv::evt::remove::KivRemoveEventListener {
public:
    void file_on_completed(const KivRemoveFileEvent& event) override { report("removed", event); }
    void file_on_rejected(const KivRemoveFileEvent& event) override { report("kept", event); }
    void file_on_error(const KivRemoveFileEvent& event) override { report("failed", event); }

    void on_begin(const KivRemoveEvent&) override {}
    void on_completed(const KivRemoveEvent&) override {}
    void on_failed(const KivRemoveEvent&) override {}
    void file_on_waiting(const KivRemoveFileEvent&) override {}
    void file_on_confirming(const KivRemoveFileEvent&) override {}
    void file_on_accepted(const KivRemoveFileEvent&) override {}
    void file_on_notifying(const KivRemoveFileEvent&) override {}

private:
    static void report(const char* outcome, const KivRemoveFileEvent& event) {
        std::printf("%s %s (%04X)\n", outcome, event.get_path().c_str(), event.get_reason());
    }
};

int remove_file(const std::string& user, const std::string& host, std::uint16_t port, const std::string& path) {
    KivRemoveCommandProperties properties;
    properties.set_host(host, port);
    properties.set_user(user);
    properties.set_private_key_file("~/.kiv/id_rsa");
    properties.set_strict_host_key_checking(kiv::kHostKeyCheckingYes);
    properties.add_target(path);
    properties.set_prompt_every(true);
    properties.set_result_file_path(/*given=*/true, "/dev/null");  // In place of .kiv.out.

    // Declared first, because they must outlive the command.
    TypeTheName handler;
    Reporter reporter;

    const auto command = KivRemoveCommand::create(properties);
    command->set_interaction_handler(&handler);
    command->set_event_listener(&reporter);
    command->execute();
    return command->get_exit_status();
}

}  // namespace

int main(int argc, char** argv) try {
    // A port out of range would wrap around to another one.
    char* end = nullptr;
    const long port = argc == 5 ? std::strtol(argv[3], &end, 10) : 0;
    if (argc != 5 || *end != '\0' || port < 1 || port > 65535) {
        std::cerr << "Usage: remove_file USER HOST PORT PATH\n";
        return EXIT_FAILURE;
    }
    KivLibrary::initialize();
    KivLibrary::setup_logging({.level = kiv::KivLogLevel::kInfo});
    KivLibrary::startup();
    const int status = remove_file(argv[1], argv[2], static_cast<std::uint16_t>(port), argv[4]);
    KivLibrary::shutdown();
    return status;
} catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return EXIT_FAILURE;
}

#pragma once

#include <unordered_set>

#include "kiv/command/command.h"

namespace kiv::_mod {

/// The commands that are alive, so that none outlives the library. There is one registry, from the first start to the
/// last finish. The static operations are thread-safe; their lock is taken after the library's, never before.
class KivLibraryManager {
public:
    /// Deletes the commands that are left.
    ~KivLibraryManager();

    static void create_instance();
    /// Stops the commands that are left, then deletes them.
    static void destroy_instance();

    /// Throws `ZeltIllegalStateException` when there is no registry.
    static void register_command(command::KivCommand& command);
    static void unregister_command(command::KivCommand& command) noexcept;
    /// Holds the lock meanwhile, so a command's `abort` must not create or delete commands.
    static void abort_all(Reason reason);

private:
    /// A command that throws does not keep the others from being told.
    void notify_all(void (command::KivCommand::*notify)(Reason), Reason reason);
    void stop_all();

    std::unordered_set<command::KivCommand*> commands_;
};

}  // namespace kiv::_mod

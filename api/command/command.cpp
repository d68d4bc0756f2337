#include "kiv/command/command.h"

#include "api/library/library_manager.h"

namespace kiv::command {

// The provider belongs to the base, so it is still there for whoever is aborting all commands just now.
KivCommand::~KivCommand() {
    _mod::KivLibraryManager::unregister_command(*this);
}

}  // namespace kiv::command

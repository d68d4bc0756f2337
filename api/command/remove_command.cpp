#include "kiv/command/remove_command.h"

#include "api/library/library_manager.h"
#include "api/spi/remove_spi.h"

namespace kiv::command {

std::unique_ptr<KivRemoveCommand> KivRemoveCommand::create(const KivRemoveCommandProperties& properties,
                                                           KivRecordContext* context) {
    return zelt::_rt::translate_bad_alloc("kiv::command::KivRemoveCommand", [&] {
        auto command = std::make_unique<KivRemoveCommand>(_spi::KivRemoveSpiImpl::create(properties, context));
        _mod::KivLibraryManager::register_command(*command);
        return command;
    });
}

}  // namespace kiv::command

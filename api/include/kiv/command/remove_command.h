#pragma once

#include <memory>

#include "kiv/command/command.h"
#include "kiv/command/remove_command_properties.h"
#include "kiv/record_context.h"

namespace kiv::command {

/// Removes files on a server.
class KivRemoveCommand final
    : public _spi::InteractiveFacade<"kiv::command::KivRemoveCommand", KivCommand, _spi::KivRemoveSpi> {
public:
    using InteractiveFacade::InteractiveFacade;

    /// Needs the library started, and opens the result file: commands that are alive at once and name the same file
    /// share it, and the first of them empties it. Without a `context`, which outlives the command, the properties say
    /// where the records go.
    static std::unique_ptr<KivRemoveCommand> create(const KivRemoveCommandProperties& properties,
                                                    KivRecordContext* context = nullptr);
};

}  // namespace kiv::command

#pragma once

// The commands for which this library has no provider. Their factories log an internal error and throw
// `ZeltRuntimeException`; an application that brings a provider hands it to the constructor.

#include <memory>

#include "kiv/command/command.h"
#include "kiv/command/other_command_properties.h"
#include "kiv/record_context.h"
#include "kiv/spi/other_spi.h"

namespace kiv::command {

template <zelt::_rt::TypeText Name, class Facade, class Properties>
class UnprovidedCommand : public Facade {
public:
    using Facade::Facade;

    [[noreturn]] static std::unique_ptr<UnprovidedCommand> create(const Properties&, KivRecordContext* = nullptr) {
        zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(Name.text);
    }
};

template <zelt::_rt::TypeText Name, class Spi, class Properties>
using ReportingCommand = UnprovidedCommand<Name, _spi::ReportingFacade<Name, KivCommand, Spi>, Properties>;

using KivRenameCommand =
    ReportingCommand<"kiv::command::KivRenameCommand", _spi::KivRenameSpi, KivRenameCommandProperties>;
using KivLinkCommand = ReportingCommand<"kiv::command::KivLinkCommand", _spi::KivLinkSpi, KivLinkCommandProperties>;
using KivMakeDirectoryCommand = ReportingCommand<"kiv::command::KivMakeDirectoryCommand", _spi::KivMakeDirectorySpi,
                                                 KivMakeDirectoryCommandProperties>;
using KivChangeAttributeCommand = ReportingCommand<"kiv::command::KivChangeAttributeCommand",
                                                   _spi::KivChangeAttributeSpi, KivChangeAttributeCommandProperties>;
using KivListRawCommand =
    ReportingCommand<"kiv::command::KivListRawCommand", _spi::KivListRawSpi, KivListRawCommandProperties>;
using KivPrintWorkingDirectoryCommand =
    ReportingCommand<"kiv::command::KivPrintWorkingDirectoryCommand", _spi::KivPrintWorkingDirectorySpi,
                     KivPrintWorkingDirectoryCommandProperties>;
using KivRemoteOperationCommand = ReportingCommand<"kiv::command::KivRemoteOperationCommand",
                                                   _spi::KivRemoteOperationSpi, KivRemoteOperationCommandProperties>;

using KivTransferCommand =
    UnprovidedCommand<"kiv::command::KivTransferCommand",
                      _spi::TypedFacade<"kiv::command::KivTransferCommand", KivCommand, _spi::KivTransferSpi>,
                      KivTransferCommandProperties>;

/// One role of a transfer, over a provider that the caller brings. The library does not keep track of it.
template <zelt::_rt::TypeText Name, template <zelt::_rt::TypeText, class> class Role>
class TransferRoleCommand final : public Role<Name, KivTransferCommand> {
    using Facade = Role<Name, KivTransferCommand>;

public:
    using Facade::Facade;

    static std::unique_ptr<TransferRoleCommand> create(std::unique_ptr<_spi::KivTransferSpi> provider) {
        return zelt::_rt::translate_bad_alloc(
            Name.text, [&] { return std::make_unique<TransferRoleCommand>(std::move(provider)); });
    }
};

using KivTransferCommandInitiator =
    TransferRoleCommand<"kiv::command::KivTransferCommandInitiator", _spi::InitiatorFacade>;
using KivTransferCommandLocalLoopback =
    TransferRoleCommand<"kiv::command::KivTransferCommandLocalLoopback", _spi::LocalLoopbackFacade>;
using KivTransferCommandResponder =
    TransferRoleCommand<"kiv::command::KivTransferCommandResponder", _spi::ResponderFacade>;

}  // namespace kiv::command

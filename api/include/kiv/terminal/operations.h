#pragma once

#include <cstdint>

#include "kiv/spi/facade.h"
#include "kiv/spi/other_spi.h"

namespace kiv::terminal {

/// A value other than 0 has the operation tell its peer that the application is aborting.
class KivTerminalAbortOptions : public _spi::KivAbortOptionsSpi {};

/// One operation on a terminal's connection.
class KivTerminalOperation : public _spi::OperationFacade<"kiv::terminal::KivTerminalOperation"> {
public:
    using OperationFacade::abort;
    using OperationFacade::OperationFacade;
    using OperationFacade::stop;

    /// The operation's number in its session, once it has one.
    std::uint16_t get_opseq() const { return provider().get_opseq(); }

    void abort(Reason reason, const KivTerminalAbortOptions& options) { provider().abort(reason, options); }
    void stop(Reason reason, const KivTerminalAbortOptions& options) { provider().stop(reason, options); }
};

using KivTerminalRemoveOperation =
    _spi::InteractiveFacade<"kiv::terminal::KivTerminalRemoveOperation", KivTerminalOperation, _spi::KivRemoveSpi>;
using KivTerminalRenameOperation =
    _spi::InteractiveFacade<"kiv::terminal::KivTerminalRenameOperation", KivTerminalOperation, _spi::KivRenameSpi>;
using KivTerminalLinkOperation =
    _spi::InteractiveFacade<"kiv::terminal::KivTerminalLinkOperation", KivTerminalOperation, _spi::KivLinkSpi>;

using KivTerminalMakeDirectoryOperation = _spi::ReportingFacade<"kiv::terminal::KivTerminalMakeDirectoryOperation",
                                                                KivTerminalOperation, _spi::KivMakeDirectorySpi>;
using KivTerminalChangeAttributeOperation = _spi::ReportingFacade<"kiv::terminal::KivTerminalChangeAttributeOperation",
                                                                  KivTerminalOperation, _spi::KivChangeAttributeSpi>;
using KivTerminalRemoteOperationOperation = _spi::ReportingFacade<"kiv::terminal::KivTerminalRemoteOperationOperation",
                                                                  KivTerminalOperation, _spi::KivRemoteOperationSpi>;
using KivTerminalListRawOperation =
    _spi::ReportingFacade<"kiv::terminal::KivTerminalListRawOperation", KivTerminalOperation, _spi::KivListRawSpi>;
using KivTerminalPrintWorkingDirectoryOperation =
    _spi::ReportingFacade<"kiv::terminal::KivTerminalPrintWorkingDirectoryOperation", KivTerminalOperation,
                          _spi::KivPrintWorkingDirectorySpi>;

class KivTerminalChangeWorkingDirectoryOperation final
    : public _spi::TypedFacade<"kiv::terminal::KivTerminalChangeWorkingDirectoryOperation", KivTerminalOperation,
                               _spi::KivChangeWorkingDirectorySpi> {
public:
    using TypedFacade::TypedFacade;

    void set_event_listener(evt::cwd::KivChangeWorkingDirectoryEventListener* listener) {
        typed_provider().set_event_listener(listener);
    }
};

using KivTerminalTransferOperation =
    _spi::TypedFacade<"kiv::terminal::KivTerminalTransferOperation", KivTerminalOperation, _spi::KivTransferSpi>;
using KivTerminalTransferOperationInitiator =
    _spi::InitiatorFacade<"kiv::terminal::KivTerminalTransferOperationInitiator", KivTerminalTransferOperation>;
using KivTerminalTransferOperationResponder =
    _spi::ResponderFacade<"kiv::terminal::KivTerminalTransferOperationResponder", KivTerminalTransferOperation>;

}  // namespace kiv::terminal

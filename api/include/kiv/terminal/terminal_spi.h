#pragma once

#include <cstdint>
#include <memory>

#include "kiv/spi/other_spi.h"
#include "kiv/terminal/operation_properties.h"
#include "kiv/terminal/properties.h"

namespace kiv::_spi {

/// What does the work behind a terminal. This library has none. Results are 0 for success, and failures may also be
/// thrown as terminal exceptions.
class KivTerminalSpi {
public:
    virtual ~KivTerminalSpi() = default;

    virtual std::int32_t open(const terminal::KivTerminalProperties& properties) = 0;
    virtual std::int32_t disconnect() = 0;
    virtual std::int32_t connect(const terminal::KivTerminalConnectProperties& properties) = 0;
    virtual std::int32_t close() = 0;
    virtual std::int32_t abort(Reason reason) = 0;
    virtual std::int32_t stop(Reason reason) = 0;
    virtual bool is_connected() const = 0;
    virtual Reason get_reason() const = 0;
    virtual std::int32_t wait(std::int64_t microseconds) = 0;

    virtual std::unique_ptr<KivRemoveSpi> create_remove(
        const terminal::KivTerminalRemoveOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivRenameSpi> create_rename(
        const terminal::KivTerminalRenameOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivLinkSpi> create_link(const terminal::KivTerminalLinkOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivMakeDirectorySpi> create_make_directory(
        const terminal::KivTerminalMakeDirectoryOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivChangeAttributeSpi> create_change_attribute(
        const terminal::KivTerminalChangeAttributeOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivListRawSpi> create_list_raw(
        const terminal::KivTerminalListRawOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivPrintWorkingDirectorySpi> create_print_working_directory(
        const terminal::KivTerminalPrintWorkingDirectoryOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivChangeWorkingDirectorySpi> create_change_working_directory(
        const terminal::KivTerminalChangeWorkingDirectoryOperationProperties& properties) = 0;
    virtual std::unique_ptr<KivTransferSpi> create_transfer(
        const terminal::KivTerminalTransferOperationProperties& properties) = 0;

    virtual bool poll() = 0;
};

}  // namespace kiv::_spi

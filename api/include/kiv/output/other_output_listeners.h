#pragma once

// The output of the operations for which this library has no provider. Nothing here calls these listeners.

#include <cstdint>
#include <string>

#include "kiv/output/output_listener.h"
#include "kiv/output/transfer_output.h"

namespace kiv::output {

class KivChangeWorkingDirectoryOutputListener : public KivOutputListener {};
class KivRemoteOperationOutputListener : public KivOutputListener {};
class KivChangeAttributeOutputListener : public KivOutputListener {};

class KivPrintWorkingDirectoryOutputListener : public KivOutputListener {
public:
    virtual void on_directory(const std::string& path) = 0;
};

class KivMakeDirectoryOutputListener : public ResultListener {};

class KivListRawOutputListener : public ResultListener {
public:
    virtual void on_output_text(const std::string& text) = 0;
    virtual void on_error_text(const std::string& text) = 0;
};

/// For an operation that takes its files to a destination.
class DestinationListener : public ResultListener {
public:
    virtual void on_destination(const std::string& host, std::uint16_t port, const std::string& path) = 0;
    virtual void on_directory_completed(const KivResultRecord& record) = 0;
    virtual void on_directory_failed(const KivResultRecord& record) = 0;
    virtual void on_directory_error(const KivResultRecord& record) = 0;
};

class KivRenameOutputListener : public DestinationListener {};
class KivLinkOutputListener : public DestinationListener {};

class TransferListener : public DestinationListener {
public:
    virtual void on_file_skipped(const KivResultRecord& record) = 0;
    virtual void on_sync_completed(const KivResultRecord& record) = 0;
    virtual void on_sync_failed(const KivResultRecord& record) = 0;
    virtual void on_sync_error(const KivResultRecord& record) = 0;
};

class KivTransferInitiatorOutputListener : public TransferListener {};
class KivTransferResponderOutputListener : public TransferListener {};

}  // namespace kiv::output

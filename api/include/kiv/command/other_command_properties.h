#pragma once

// The properties of the commands for which this library has no provider.

#include "kiv/command/command_properties.h"
#include "kiv/prop/other_properties.h"
#include "kiv/prop/transfer_properties.h"

namespace kiv::command {

class KivRenameCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivRenameCommandProperties", KivRenameCommandProperties,
                                   KivCommandProperties, _prop::RenameValues> {};

class KivLinkCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivLinkCommandProperties", KivLinkCommandProperties,
                                   KivCommandProperties, _prop::LinkValues> {};

class KivMakeDirectoryCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivMakeDirectoryCommandProperties", KivMakeDirectoryCommandProperties,
                                   KivCommandProperties, _prop::MakeDirectoryValues> {};

class KivChangeAttributeCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivChangeAttributeCommandProperties",
                                   KivChangeAttributeCommandProperties, KivCommandProperties,
                                   _prop::ChangeAttributeValues> {};

class KivListRawCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivListRawCommandProperties", KivListRawCommandProperties,
                                   KivCommandProperties, _prop::ListRawValues> {};

class KivPrintWorkingDirectoryCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivPrintWorkingDirectoryCommandProperties",
                                   KivPrintWorkingDirectoryCommandProperties, KivCommandProperties,
                                   _prop::PrintWorkingDirectoryValues> {};

class KivTransferCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivTransferCommandProperties", KivTransferCommandProperties,
                                   KivCommandProperties, _prop::TransferValues> {
    // For a terminal only.
    using TransferValues::is_option_c;
    using TransferValues::set_option_c;
};

class KivRemoteOperationCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivRemoteOperationCommandProperties",
                                   KivRemoteOperationCommandProperties, KivCommandProperties,
                                   _prop::RemoteOperationValues> {
public:
    /// Keeps a clone of the properties of the command that the server is to run.
    void set_command_properties(const KivCommandProperties& properties) { nested_.set(properties); }
    void clear_command_properties() noexcept { nested_.clear(); }

    // `ZeltIllegalStateException` when none are held.
    const KivCommandProperties& get_command_properties() const { return nested_.get(); }
    const KivRemoteOperationCommandProperties& ensure_command_properties() const {
        nested_.get();
        return *this;
    }

private:
    _prop::Nested<"kiv::command::KivRemoteOperationCommandProperties", KivCommandProperties> nested_;
};

}  // namespace kiv::command

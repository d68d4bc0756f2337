#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kiv/prop/other_properties.h"
#include "kiv/prop/remove_properties.h"
#include "kiv/prop/transfer_properties.h"

namespace kiv::terminal {

/// The settings of one operation on a terminal. One thread at a time.
class KivTerminalOperationProperties : public _prop::OperationValues {
public:
    virtual ~KivTerminalOperationProperties() = default;

    virtual std::unique_ptr<KivTerminalOperationProperties> clone() const = 0;

    /// From now on the accessors of `OperationValues` throw `ZeltIllegalStateException`, as the next one does.
    void detach_value() noexcept { detach("kiv::terminal::KivTerminalOperationProperties"); }
    void ensure_value() const { attached(); }

protected:
    /// For two switches that exclude each other. A command's properties leave the same two independent.
    static void set_exclusive(bool on, bool& chosen, bool& other) noexcept {
        chosen = on;
        other = other && !on;
    }
};

class KivTerminalRemoveOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalRemoveOperationProperties",
                                   KivTerminalRemoveOperationProperties, KivTerminalOperationProperties,
                                   _prop::RemoveValues> {};

class KivTerminalMakeDirectoryOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalMakeDirectoryOperationProperties",
                                   KivTerminalMakeDirectoryOperationProperties, KivTerminalOperationProperties,
                                   _prop::MakeDirectoryValues> {};

class KivTerminalChangeAttributeOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalChangeAttributeOperationProperties",
                                   KivTerminalChangeAttributeOperationProperties, KivTerminalOperationProperties,
                                   _prop::ChangeAttributeValues> {};

class KivTerminalChangeWorkingDirectoryOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalChangeWorkingDirectoryOperationProperties",
                                   KivTerminalChangeWorkingDirectoryOperationProperties, KivTerminalOperationProperties,
                                   _prop::ChangeWorkingDirectoryValues> {};

class KivTerminalListRawOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalListRawOperationProperties",
                                   KivTerminalListRawOperationProperties, KivTerminalOperationProperties,
                                   _prop::ListRawValues> {};

class KivTerminalRenameOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalRenameOperationProperties",
                                   KivTerminalRenameOperationProperties, KivTerminalOperationProperties,
                                   _prop::RenameValues> {
public:
    void set_force(bool on) noexcept { set_exclusive(on, force_, prompt_); }
    void set_prompt(bool on) noexcept { set_exclusive(on, prompt_, force_); }
};

class KivTerminalPrintWorkingDirectoryOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalPrintWorkingDirectoryOperationProperties",
                                   KivTerminalPrintWorkingDirectoryOperationProperties, KivTerminalOperationProperties,
                                   _prop::PrintWorkingDirectoryValues> {
public:
    void set_logical(bool on) noexcept { set_exclusive(on, logical_, physical_); }
    void set_physical(bool on) noexcept { set_exclusive(on, physical_, logical_); }
};

class KivTerminalLinkOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalLinkOperationProperties",
                                   KivTerminalLinkOperationProperties, KivTerminalOperationProperties,
                                   _prop::LinkValues> {
public:
    void set_force(bool on) noexcept { set_exclusive(on, force_, prompt_); }
    void set_prompt(bool on) noexcept { set_exclusive(on, prompt_, force_); }
    void set_logical(bool on) noexcept { set_exclusive(on, logical_, physical_); }
    void set_physical(bool on) noexcept { set_exclusive(on, physical_, logical_); }
};

class KivTerminalTransferOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalTransferOperationProperties",
                                   KivTerminalTransferOperationProperties, KivTerminalOperationProperties,
                                   _prop::TransferValues> {
public:
    /// Drops the handle.
    void set_resume(bool resume, std::string path) {
        TransferValues::set_resume(resume, std::move(path));
        handle_ = 0;
    }
    /// A handle stands in for the path. It is 0 exactly when `resume` is false.
    void set_handle(bool resume, std::uint32_t handle) {
        if (resume != (handle != 0))
            throw zelt::_rt::ZeltIllegalArgumentException("kiv::terminal::KivTerminalTransferOperationProperties");
        set_resume(resume, {});
        handle_ = handle;
    }
    std::uint32_t get_handle() const noexcept { return handle_; }

    bool is_value_unset() const noexcept { return is_detached(); }

private:
    // For a command only.
    using TransferValues::is_option_d;
    using TransferValues::is_option_e;
    using TransferValues::set_option_d;
    using TransferValues::set_option_e;

    std::uint32_t handle_ = 0;
};

class KivTerminalRemoteOperationOperationProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalRemoteOperationOperationProperties",
                                   KivTerminalRemoteOperationOperationProperties, KivTerminalOperationProperties,
                                   _prop::RemoteOperationValues> {
public:
    /// Keeps a clone of the properties of the operation that the server is to run.
    void set_nested_properties(const KivTerminalOperationProperties& properties) { nested_.set(properties); }
    void clear_nested_properties() noexcept { nested_.clear(); }

    // `ZeltIllegalStateException` when none are held.
    const KivTerminalOperationProperties& get_nested_properties() const { return nested_.get(); }
    void ensure_nested_properties() const { nested_.get(); }

private:
    _prop::Nested<"kiv::terminal::KivTerminalRemoteOperationOperationProperties", KivTerminalOperationProperties>
        nested_;
};

}  // namespace kiv::terminal

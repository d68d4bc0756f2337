#pragma once

// The settings of the operations for which this library has no provider. They are held, and nothing acts on them. Each
// `clear_values` empties the path list and zeroes the class's own switches and numbers.

#include <cstdint>
#include <string>

#include "kiv/prop/operation_properties.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::_prop {

class RenameValues {
    static constexpr char kSource[] = "kiv::_prop::KivRenameProperties";

    KIV_VALUE(bool, is_force, set_force, force_);
    KIV_VALUE(bool, is_prompt, set_prompt, prompt_);
    KIV_VALUE(bool, is_no_overwrite, set_no_overwrite, no_overwrite_);
    KIV_PATHS(add_source, get_source_count, get_source_at, sources_);
    KIV_VALUE(std::string, get_destination, set_destination, destination_);
};

class KivRenameProperties final : public PropertiesType<"kiv::_prop::KivRenameProperties", KivRenameProperties,
                                                        KivOperationProperties, RenameValues> {
public:
    void clear_sources() noexcept { sources_.clear(); }
    void clear_values() noexcept { set_to_zero(force_, prompt_, no_overwrite_, sources_); }
    void clear_all() noexcept {
        clear_values();
        destination_.clear();
    }
};

class MakeDirectoryValues {
    static constexpr char kSource[] = "kiv::_prop::KivMakeDirectoryProperties";

    KIV_VALUE(bool, is_parents, set_parents, parents_);
    KIV_PATHS(add_target, get_target_count, get_target_at, targets_);
};

class KivMakeDirectoryProperties final
    : public PropertiesType<"kiv::_prop::KivMakeDirectoryProperties", KivMakeDirectoryProperties,
                            KivOperationProperties, MakeDirectoryValues> {
public:
    void clear_targets() noexcept { targets_.clear(); }
    void clear_values() noexcept { set_to_zero(parents_, targets_); }
};

class ChangeAttributeValues {
    static constexpr char kSource[] = "kiv::_prop::KivChangeAttributeProperties";

public:
    /// Clauses such as "u+x,go-w". An expression that cannot be parsed throws, and changes nothing.
    void set_mode_modifiers(std::string expression);
    KIV_READING(std::string, get_mode_modifiers, mode_modifiers_);

    KIV_NUMBERED(bool, 13, is_switch, set_switch, switches_, false, true, false, false, false, true);
    KIV_NUMBERED(std::int32_t, 5, get_number, set_number, numbers_);
    KIV_VALUE(std::string, get_owner, set_owner, owner_);
    KIV_VALUE(std::string, get_group, set_group, group_);
    KIV_PATHS(add_target, get_target_count, get_target_at, targets_);
};

class KivChangeAttributeProperties final
    : public PropertiesType<"kiv::_prop::KivChangeAttributeProperties", KivChangeAttributeProperties,
                            KivOperationProperties, ChangeAttributeValues> {
public:
    void clear_targets() noexcept { targets_.clear(); }
    void clear_values() noexcept { set_to_zero(switches_, numbers_, targets_); }
    /// Empties the list, and gives the first six switches their defaults.
    void reset();
};

class ChangeWorkingDirectoryValues {
    KIV_VALUE(bool, is_physical, set_physical, physical_);
    KIV_VALUE(std::string, get_path, set_path, path_);
};

class KivChangeWorkingDirectoryProperties final
    : public PropertiesType<"kiv::_prop::KivChangeWorkingDirectoryProperties", KivChangeWorkingDirectoryProperties,
                            KivOperationProperties, ChangeWorkingDirectoryValues> {
public:
    void clear_values() noexcept { physical_ = false; }
};

class PrintWorkingDirectoryValues {
    KIV_VALUE(bool, is_logical, set_logical, logical_);
    KIV_VALUE(bool, is_physical, set_physical, physical_);
};

class KivPrintWorkingDirectoryProperties final
    : public PropertiesType<"kiv::_prop::KivPrintWorkingDirectoryProperties", KivPrintWorkingDirectoryProperties,
                            KivOperationProperties, PrintWorkingDirectoryValues> {
public:
    void clear_values() noexcept { set_to_zero(logical_, physical_); }
};

class LinkValues {
    static constexpr char kSource[] = "kiv::_prop::KivLinkProperties";

    KIV_VALUE(bool, is_force, set_force, force_);
    KIV_VALUE(bool, is_prompt, set_prompt, prompt_);
    KIV_VALUE(bool, is_symbolic, set_symbolic, symbolic_);
    KIV_VALUE(bool, is_relative, set_relative, relative_);
    KIV_VALUE(bool, is_logical, set_logical, logical_);
    KIV_VALUE(bool, is_physical, set_physical, physical_, true);
    KIV_PATHS(add_source, get_source_count, get_source_at, sources_);
    KIV_VALUE(std::string, get_destination, set_destination, destination_);
    KIV_VALUE(bool, is_destination_directory, set_destination_directory, destination_directory_);
    KIV_VALUE(bool, is_destination_file, set_destination_file, destination_file_);
};

class KivLinkProperties final
    : public PropertiesType<"kiv::_prop::KivLinkProperties", KivLinkProperties, KivOperationProperties, LinkValues> {
public:
    void clear_sources() noexcept { sources_.clear(); }
    void clear_values() noexcept {
        restore_switches();
        set_to_zero(physical_, sources_);
    }
    void restore_switches() noexcept {
        set_to_zero(force_, prompt_, symbolic_, relative_, logical_, destination_directory_, destination_file_);
        physical_ = true;
    }
};

class ListRawValues {
    static constexpr char kSource[] = "kiv::_prop::KivListRawProperties";

    KIV_PATHS(add_target, get_target_count, get_target_at, targets_);
    KIV_VALUE(bool, is_recursive, set_recursive, recursive_);
    KIV_VALUE(std::string, get_path, set_path, path_);
};

class KivListRawProperties final : public PropertiesType<"kiv::_prop::KivListRawProperties", KivListRawProperties,
                                                         KivOperationProperties, ListRawValues> {
public:
    void clear_targets() noexcept { targets_.clear(); }
    void clear_values() noexcept { set_to_zero(recursive_, targets_); }
    void reset() noexcept { set_to_zero(recursive_, path_); }
};

/// A remote operation has nothing of its own but the operation that it runs.
class RemoteOperationValues {};

class KivRemoteOperationProperties final
    : public PropertiesType<"kiv::_prop::KivRemoteOperationProperties", KivRemoteOperationProperties,
                            KivOperationProperties, RemoteOperationValues> {
public:
    /// Keeps a clone.
    void set_operation(const KivOperationProperties& operation) { operation_.set(operation); }
    void clear_operation() noexcept { operation_.clear(); }

    // `ZeltIllegalStateException` when none is held.
    const KivOperationProperties& get_operation() const { return operation_.get(); }
    const KivRemoteOperationProperties& require_operation() const {
        operation_.get();
        return *this;
    }

private:
    Nested<"kiv::_prop::KivRemoteOperationProperties", KivOperationProperties> operation_;
};

}  // namespace kiv::_prop

#include "kiv/detail/field_macros_end.h"

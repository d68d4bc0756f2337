#pragma once

#include "kiv/prop/operation_properties.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::_prop {

/// What a remove removes on the server, and whether it asks first.
class RemoveValues {
    static constexpr char kSource[] = "kiv::_prop::KivRemoveProperties";

    KIV_PATHS(add_target, get_target_count, get_target_at, targets_);
    /// No question about write-protected files.
    KIV_VALUE(bool, is_force, set_force, force_);
    KIV_VALUE(bool, is_recursive, set_recursive, recursive_);
    KIV_VALUE(bool, is_del_empty_dir, set_del_empty_dir, del_empty_dir_);
    KIV_VALUE(bool, is_prompt_every, set_prompt_every, prompt_every_);
    KIV_VALUE(bool, is_prompt_once, set_prompt_once, prompt_once_);
};

class KivRemoveProperties final : public PropertiesType<"kiv::_prop::KivRemoveProperties", KivRemoveProperties,
                                                        KivOperationProperties, RemoveValues> {
public:
    /// Clears the five switches, and nothing else.
    void clear_values() noexcept { set_to_zero(force_, recursive_, del_empty_dir_, prompt_every_, prompt_once_); }
};

}  // namespace kiv::_prop

#include "kiv/detail/field_macros_end.h"

#pragma once

// Changing a file's mode, owner and times as chmod and chown do, for the operations that write files.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "product/services/attributes/mode_modifier.h"
#include "product/services/attributes/owner_group_map.h"
#include "product/services/file.h"
#include "runtime/io/file_attributes.h"

namespace _kiv::driver {

/// What a modifier is applied to, and under which mask.
struct ModeContext {
    bool is_directory = false;
    /// Without it, the umask also protects the classes that a modifier names.
    bool keep_mask = false;
    std::uint32_t umask = 0;
};

/// The process's umask, and the creation mask for this kind of file.
std::uint32_t get_creation_umask(bool is_directory) noexcept;

std::uint32_t apply_mod_modifier(std::uint32_t mode, const util::KivuUnixModeModifier& modifier, ModeContext context);
std::uint32_t apply_mod_modifiers(std::uint32_t mode, const util::KivuUnixModeModifierList& modifiers,
                                  ModeContext context);
void apply_mod_modifiers(zelt::io::ZeltFileAttributes& attributes, const util::KivuUnixModeModifierList& modifiers,
                         ModeContext context);

/// Modifiers go before a substitute, and that before adding and removing.
struct ModeChange {
    util::KivuUnixModeModifierList modifiers = {};
    std::optional<std::uint32_t> substitute = {};
    std::optional<std::uint32_t> add = {};
    std::optional<std::uint32_t> remove = {};
    /// Its umask is for the modifiers. Both come on top of the creation umask.
    ModeContext context = {};
    std::uint32_t source_umask = 0;
};

/// Starts from the source's mode where that has one, and otherwise from the file's own.
void mod_mode(const _rt::KivFile& file, const zelt::io::ZeltFileAttributes& source, const ModeChange& change);

/// As it is, by number, or by name.
using Ownership = std::variant<std::monostate, std::uint32_t, std::string>;

/// Throws `ZeltStdException` for a name that this host does not know.
void mod_owner_group(const _rt::KivFile& file, const Ownership& owner, const Ownership& group);

/// Which of a record's attributes a file is given, and how they are translated first.
struct AttributeChange {
    bool all = false;
    bool mode = false;
    bool owner_and_group = false;
    bool owner = false;
    bool group = false;
    bool time_stamps = false;
    bool modification_time = false;
    bool access_time = false;
    bool change_time = false;
    bool windows_attributes = false;
    /// The file becomes executable, or not, as the record is; starting from this mode, if given, in place of its own.
    bool executable = false;
    std::optional<std::uint32_t> executable_base_mode = {};

    util::KivuUnixOwnerMapList owner_maps = {};
    util::KivuUnixGroupMapList group_maps = {};
    bool empty_matches_all = false;
    util::KivuUnixModeModifierList modifiers = {};
    bool is_directory = false;
    bool keep_mask = false;
};

/// Tells whether a change of the mode was called for.
bool mod_fattr(const _rt::KivFile& file, zelt::io::ZeltFileAttributes::Type type, zelt::ByteView record,
               const AttributeChange& change);

}  // namespace _kiv::driver

/*
 * Changes the mode, owner and other attributes of a file, partly from what the source reports
 * about it. For a mode, a starting value is chosen, then changed by symbolic modifiers, a fixed
 * value or added and removed bits, and finally set on the file. For an owner or group, names are
 * resolved and a side that isn't asked for keeps its current id. For a whole attribute record,
 * mappings and modifiers are applied first, and then either the full record or the wanted part is
 * saved.
 */
#include "operation/driver/files/attribute_changes.h"

#include <sys/stat.h>

#include "runtime/core/std/files.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"

namespace _kiv::driver {
namespace {

using _rt::KivFile;
using Attributes = zelt::io::ZeltFileAttributes;
using Modifier = util::KivuUnixModeModifier;
using util::KivuUnixModeModifierList;

constexpr char kSource[] = "_kiv::driver::KivdUtility";

constexpr std::uint32_t kPermissions = ALLPERMS;
/// One bit for each class; times a class's three bits, it gives those to all.
constexpr std::uint32_t kExecuteAll = S_IXUSR | S_IXGRP | S_IXOTH;

// Gives the bits a modifier stands for, spread over user, group and others; the caller's mask cuts
// them down to the classes that are meant.
std::uint32_t bits_of(const Modifier& modifier, std::uint32_t mode) noexcept {
    std::uint32_t bits = modifier.get_modifier();
    // Execute is added only if some class has it already: 0644 gains nothing here, while 0744
    // gives 0111.
    if (modifier.has_flags(Modifier::kConditionalExecute) && (mode & kExecuteAll) != 0)
        bits |= kExecuteAll;
    if (modifier.has_flags(Modifier::kCopyOwner))
        bits |= (mode & S_IRWXU) / S_IXUSR * kExecuteAll;
    // For mode 0750 the group part is 050; divided by 010 it is 5, and times 0111 it becomes 0555.
    if (modifier.has_flags(Modifier::kCopyGroup))
        bits |= (mode & S_IRWXG) / S_IXGRP * kExecuteAll;
    // The bits for others are the lowest three already, so no division is needed.
    if (modifier.has_flags(Modifier::kCopyOthers))
        bits |= (mode & S_IRWXO) * kExecuteAll;
    return bits;
}

std::uint32_t operate(Modifier::Operation operation, std::uint32_t mode, std::uint32_t mask, std::uint32_t bits) {
    switch (operation) {
    case Modifier::Operation::kSubstitute:
        zelt_log_debug(kSource, "apply_mod_modifier subst, mode=%04o", mode);
        // Bits outside the mask survive. With mode 0754, mask 0070 and bits 0444, 0704 is kept and
        // 0040 put in, which gives 0744.
        return (mode & ~mask) | (mask & bits);
    case Modifier::Operation::kAdd:
        zelt_log_debug(kSource, "apply_mod_modifier plus, mode=%04o", mode);
        return mode | (mask & bits);
    case Modifier::Operation::kRemove:
        zelt_log_debug(kSource, "apply_mod_modifier minus, mode=%04o", mode);
        return mode & ~(mask & bits);
    }
    // Reached only by a value that is none of the enumerators.
    throw zelt::_rt::ZeltIllegalArgumentException(kSource);
}

// The kinds of change exclude one another: modifiers win over a fixed value, and that wins over
// adding and removing. No value means that nothing was asked for, so the file's mode isn't set at
// all.
std::optional<std::uint32_t> changed_mode(std::uint32_t start, const ModeChange& change, ModeContext context) {
    std::uint32_t mode = start;
    if (!change.modifiers.is_empty()) {
        zelt_log_debug(kSource, "mod_mode modifiers_orig %04o", start);
        mode = apply_mod_modifiers(start, change.modifiers, context);
        zelt_log_debug(kSource, "mod_mode modifiers_modify %04o", mode);
    } else if (change.substitute) {
        zelt_log_debug(kSource, "mod_mode subst_input %o", *change.substitute);
        zelt_log_debug(kSource, "mod_mode subst_orig %o", start);
        // Only the permission bits are replaced; the file type in the higher bits of `start` is
        // carried over.
        mode = (start & ~kPermissions) | (*change.substitute & kPermissions);
        zelt_log_debug(kSource, "mod_mode subst_modify %o", mode);
    } else if (change.add || change.remove) {
        const std::uint32_t add = change.add.value_or(0);
        const std::uint32_t remove = change.remove.value_or(0);
        zelt_log_debug(kSource, "mod_mode plus/minus_input %o/%o", add, remove);
        zelt_log_debug(kSource, "mod_mode plus/minus_orig %o", start);
        // Removal comes last, so a bit that is in both sets ends up cleared: 0644 plus 0111 is
        // 0755, and minus 0011 it is 0744.
        mode = (start | (add & kPermissions)) & ~(remove & kPermissions);
        zelt_log_debug(kSource, "mod_mode plus/minus_modify %o", mode);
    } else {
        return std::nullopt;
    }
    return mode;
}

// A number is used as it stands, without asking whether such an id exists. A name must resolve or
// the call throws, and an empty choice gives the current id.
template <class LookUp>
std::uint32_t id_of(const Ownership& ownership, const char* kind, std::uint32_t current, LookUp look_up) {
    if (const auto* number = std::get_if<std::uint32_t>(&ownership)) {
        zelt_log_debug(kSource, "mod_owner_group %s_number=%u.", kind, *number);
        return *number;
    }
    const auto* name = std::get_if<std::string>(&ownership);
    if (!name)
        return current;
    zelt_log_debug(kSource, "mod_owner_group %s_string=%s.", kind, name->c_str());
    const std::optional<std::uint32_t> id = look_up(*name);
    if (!id)
        throw zelt::_rt::ZeltStdException(kSource);
    return *id;
}

void translate(Attributes& attributes, const AttributeChange& change) {
    // The maps are tried in order and the first that applies ends the search, so a specific map
    // has to stand before a general one.
    const auto apply_first = [&](const auto& maps) {
        for (const auto& map : maps) {
            if (map.apply(attributes, change.empty_matches_all))
                return;
        }
    };
    if (change.owner_and_group || change.owner)
        apply_first(change.owner_maps);
    if (change.owner_and_group || change.group)
        apply_first(change.group_maps);
    // The modifiers work on the mode in the record, so a record without one is left alone.
    if (change.mode && !change.modifiers.is_empty() && attributes.has_flags(Attributes::kMode))
        apply_mod_modifiers(attributes, change.modifiers,
                            {change.is_directory, change.keep_mask, get_creation_umask(change.is_directory)});
}

Attributes::Flags wanted_flags(const AttributeChange& change) noexcept {
    const auto when = [](bool wanted, Attributes::Flags flags) { return wanted ? flags : 0; };
    return when(change.mode, Attributes::kMode) |
           when(change.owner_and_group || change.owner, Attributes::kUid | Attributes::kOwnerName) |
           when(change.owner_and_group || change.group, Attributes::kGid | Attributes::kGroupName) |
           when(change.time_stamps || change.modification_time, Attributes::kMtime) |
           when(change.time_stamps || change.access_time, Attributes::kAtime) |
           when(change.time_stamps || change.change_time, Attributes::kCtime) |
           when(change.windows_attributes, Attributes::kWindowsAttributes);
}

Attributes select(const Attributes& source, const AttributeChange& change) {
    // What is saved must be both present in the record and asked for; a wanted attribute that the
    // source didn't send is skipped.
    Attributes::Flags flags = source.get_flags() & wanted_flags(change);
    // A name is kept only together with its id, so a record without a uid doesn't bring an owner
    // name along.
    if ((flags & Attributes::kUid) == 0)
        flags &= ~Attributes::kOwnerName;
    if ((flags & Attributes::kGid) == 0)
        flags &= ~Attributes::kGroupName;
    // Added after the masking because it is an instruction for saving, not something that the
    // record could contain.
    if (change.executable)
        flags |= Attributes::kAdjustExecute;

    const std::string owner_name = source.get_owner_name();
    const std::string group_name = source.get_group_name();
    // The times are handed on in whole seconds. The flags tell which of the values count, so those
    // not wanted can be passed along too.
    Attributes selected = Attributes::create_from_values({.flags = flags,
                                                          .mode = source.get_mode(),
                                                          .uid = source.get_uid(),
                                                          .gid = source.get_gid(),
                                                          .atime = source.get_atime().tv_sec,
                                                          .mtime = source.get_mtime().tv_sec,
                                                          .ctime = source.get_ctime().tv_sec,
                                                          .creation_time = source.get_creation_time(),
                                                          .windows_attributes = source.get_windows_attributes(),
                                                          .link = source.get_type() == Attributes::Type::kLstat,
                                                          .owner_name = owner_name,
                                                          .group_name = group_name});
    // Must follow the creation, as the base mode isn't among the values given there.
    if (change.executable && change.executable_base_mode)
        selected.set_base_mode(*change.executable_base_mode);
    return selected;
}

void log_options(const AttributeChange& change) {
    // The arguments must keep the order of the format. Execute handling with a base mode of 0644
    // shows as exe=1(1/644), where the inner 1 tells that a base mode was given.
    zelt_log_debug(
        kSource,
        "mod_fattr opts all=%d, mode=%d, og=%d, ts=%d, wa=%d, exe=%d(%d/%o), o=%d, g=%d, mt=%d, at=%d, ct=%d, "
        "umap=%d, gmap=%d, mods=%d",
        change.all, change.mode, change.owner_and_group, change.time_stamps, change.windows_attributes,
        change.executable, change.executable_base_mode.has_value(), change.executable_base_mode.value_or(0),
        change.owner, change.group, change.modification_time, change.access_time, change.change_time,
        !change.owner_maps.is_empty(), !change.group_maps.is_empty(), !change.modifiers.is_empty());
}

}  // namespace

// The masks add up, so a bit withheld by either one is withheld: 022 for the process and 007 for
// directories give 027.
std::uint32_t get_creation_umask(bool is_directory) noexcept {
    return zelt_get_umask() | (is_directory ? zelt_get_dir_mask() : zelt_get_file_mask());
}

std::uint32_t apply_mod_modifier(std::uint32_t mode, const Modifier& modifier, ModeContext context) {
    // A modifier meant for the other kind of file changes nothing.
    if (modifier.has_flags(context.is_directory ? Modifier::kFilesOnly : Modifier::kDirectoriesOnly))
        return mode;

    // As with chmod, a modifier that names no class means all of them less the umask. With umask
    // 022 the mask is 07755, so adding 0222 sets just 0200. Named classes lose the umask bits too
    // unless `keep_mask` is set.
    const bool names_classes = modifier.get_mask() != 0;
    std::uint32_t mask = names_classes ? modifier.get_mask() : kPermissions;
    if (!names_classes || !context.keep_mask)
        mask &= ~context.umask;
    // Computed once, before the operations run: copied classes and the execute condition refer to
    // the mode as it was on entry, not to what an earlier operation of the same modifier made of
    // it.
    const std::uint32_t bits = bits_of(modifier, mode);
    zelt_log_debug(kSource, "apply_mod_modifier mask=%04o, modifier=%04o, %d%d%d%d, umask=%04o", mask, bits,
                   modifier.has_flags(Modifier::kConditionalExecute), modifier.has_flags(Modifier::kCopyOwner),
                   modifier.has_flags(Modifier::kCopyGroup), modifier.has_flags(Modifier::kCopyOthers), context.umask);

    // The operations build on one another's result, so their order matters.
    for (const Modifier::Operation operation : modifier.get_operations()) {
        mode = operate(operation, mode, mask, bits);
        zelt_log_debug(kSource, "apply_mod_modifier applied, mode=%04o", mode);
    }
    return mode;
}

// Unlike the operations within a modifier, a later modifier derives its bits afresh from the mode
// that the earlier ones left.
std::uint32_t apply_mod_modifiers(std::uint32_t mode, const KivuUnixModeModifierList& modifiers, ModeContext context) {
    for (const Modifier& modifier : modifiers)
        mode = apply_mod_modifier(mode, modifier, context);
    return mode;
}

void apply_mod_modifiers(Attributes& attributes, const KivuUnixModeModifierList& modifiers, ModeContext context) {
    attributes.set_mode(apply_mod_modifiers(attributes.get_mode(), modifiers, context));
}

void mod_mode(const KivFile& file, const Attributes& source, const ModeChange& change) {
    const std::uint32_t creation_umask = get_creation_umask(change.context.is_directory);
    // Two umasks are built: this one trims the mode that comes from the source, while the one in
    // `context` limits the modifiers. Both include the creation umask.
    const std::uint32_t source_umask = creation_umask | change.source_umask;
    ModeContext context = change.context;
    context.umask |= creation_umask;

    const bool from_source = !source.is_empty() && source.has_flags(Attributes::kMode);
    // A source mode of 0666 starts as 0644 under a umask of 022. Without a source mode, the
    // target's present mode is the start and is taken untrimmed. It is read by lstat, so a link
    // shows up as a link and not as what it leads to.
    const std::uint32_t start =
        from_source ? source.get_mode() & ~source_umask : Attributes::create_by_lstat(file.get_path()).get_mode();
    zelt_log_debug(
        kSource, "mod_mode sub=%d(%o)/plus=%d(%o)/minus=%d(%o)/mod=%d(%zu), src=%d(%o), umasks[%o, src=%o, mod=%o]",
        change.substitute.has_value(), change.substitute.value_or(0), change.add.has_value(), change.add.value_or(0),
        change.remove.has_value(), change.remove.value_or(0), !change.modifiers.is_empty(), change.modifiers.size(),
        from_source, from_source ? source.get_mode() : 0, creation_umask, source_umask, context.umask);

    // A link has no mode to change, and chmod would give the link's own 0777 to what it leads to.
    if (const auto mode = changed_mode(start, change, context); mode && (from_source || !S_ISLNK(start)))
        file.set_mode(*mode);
}

void mod_owner_group(const KivFile& file, const Ownership& owner, const Ownership& group) {
    using std::holds_alternative;
    zelt_log_debug(kSource, "mod_owner_group opts %d, %d, %d, %d", holds_alternative<std::uint32_t>(owner),
                   holds_alternative<std::uint32_t>(group), holds_alternative<std::string>(owner),
                   holds_alternative<std::string>(group));
    // With nothing to change, the file isn't even looked at.
    if (holds_alternative<std::monostate>(owner) && holds_alternative<std::monostate>(group))
        return;

    // Both ids are set together below, so the current ones are needed to leave the other side as
    // it is.
    const Attributes current = Attributes::create_by_lstat(file.get_path());
    const uid_t uid = id_of(owner, "uid", current.get_uid(), [](const std::string& name) {
        // The look-up also yields the user's group, which is ignored: a new owner doesn't bring a
        // new group.
        const auto ids = zelt_get_uid_gid_by_name(name);
        return ids ? std::optional(ids->uid) : std::nullopt;
    });
    const gid_t gid = id_of(group, "gid", current.get_gid(), [](const std::string& name) {
        const auto id = zelt_get_gid_by_group_name(name);
        return id ? std::optional(*id) : std::nullopt;
    });
    zelt_log_debug(kSource, "mod_owner_group modify (uid=%u, gid=%u) ...", uid, gid);
    // Comes after both look-ups, so an unknown group name throws before the owner has been
    // touched.
    file.set_owner(uid, gid);
}

bool mod_fattr(const KivFile& file, Attributes::Type type, zelt::ByteView record, const AttributeChange& change) {
    log_options(change);
    Attributes attributes(type, record);
    zelt_log_debug(kSource, "mod_fattr orig %s", attributes.to_string().c_str());
    // Has to come before the selection, so that the mapped ids and the modified mode are what gets
    // picked and saved.
    translate(attributes, change);
    zelt_log_debug(kSource, "mod_fattr ugm_applied %s", attributes.to_string().c_str());

    // Here the single choices no longer filter anything: the translated record is saved whole, and
    // the mode is reported as handled.
    if (change.all) {
        zelt_log_debug(kSource, "mod_fattr modify");
        attributes.save_as_stat(file.get_path());
        return true;
    }
    const Attributes selected = select(attributes, change);
    zelt_log_debug(kSource, "mod_fattr created&modify %s", selected.to_string().c_str());
    const bool mode_changed = selected.save_as_stat(file.get_path());
    // With execute handling, the result is what saving reported. Otherwise it repeats whether the
    // mode was asked for, even if the record held none.
    return change.executable ? mode_changed : change.mode;
}

}  // namespace _kiv::driver

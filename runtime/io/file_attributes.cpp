/*
 * Converts file attributes between what the system reports for a path, the plain values in fields_
 * and the big-endian bytes in record_. Capturing and set_values fill a fresh Fields and pass it to
 * adopt, which encodes it before replacing anything; read_record goes the other way through
 * RecordReader. The flags tell which values count and which optional parts the record has. The
 * setters change fields_ alone, so write_record must run before get_buffer shows their effect.
 * encode and read_record have to agree on the order and width of the fields.
 */
#include "runtime/io/file_attributes.h"

#include <utility>

#include "runtime/core/date_time.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"
#include "runtime/io/file_errors.h"

namespace zelt::io {
namespace {

using _kiv::driver::remove::interaction::printable;
using _rt::ZeltIllegalStateException;
using Type = ZeltFileAttributes::Type;

constexpr char kSource[] = "zelt::io::ZeltFileAttributes";

constexpr std::uint8_t kRevision = 1;
// The length follows the one-byte revision and the one-byte type.
constexpr std::size_t kLengthOffset = 2;
// What encode writes in any case: 4 bytes of revision, type and length, 16 of flags, mode, uid and
// gid, 32 of times and 4 of Windows attributes.
constexpr std::size_t kFixedLength = 56;
constexpr std::uint32_t kWindowsReadOnly = 1;

constexpr char kBadLength[] = "Unexpected length of attribute.";
constexpr char kBadSizeOrName[] = "Unexpected length of attribute for size field.";
constexpr char kBadDevice[] = "Unexpected length of attribute for dev field.";

// Appends each number in the width of its own type, in argument order. The types of the arguments
// thus fix the layout: widening a member of Fields would change the record.
template <std::integral... Numbers>
void put(Bytes& record, Numbers... numbers) {
    const auto put_one = [&]<class Number>(Number number) {
        record.resize(record.size() + sizeof number);
        store_big_endian(&record[record.size() - sizeof number], static_cast<std::make_unsigned_t<Number>>(number));
    };
    (put_one(numbers), ...);
}

void put_name(Bytes& record, const std::optional<std::string>& name) {
    if (!name)
        throw ZeltIllegalStateException(kSource);
    // A longer name would be cut here, 70000 becoming 4464, but the record is then over 65535
    // bytes and encode throws before it can be used.
    put(record, static_cast<std::uint16_t>(name->size()));
    append(record, bytes_of(*name));
}

/// Takes fields off the front of a record, and throws the given complaint where one is cut short.
class RecordReader {
public:
    explicit RecordReader(ByteView record) noexcept : rest_(record) {}

    // The counterpart of put: the types of the targets decide how many bytes are read. When a
    // number is cut short, those before it are already assigned.
    template <std::integral... Numbers>
    void take(const char* complaint, Numbers&... numbers) {
        ((numbers = static_cast<Numbers>(
              load_big_endian<std::make_unsigned_t<Numbers>>(take_bytes(complaint, sizeof numbers).data()))),
         ...);
    }

    // Reads a two-byte length and then that many bytes. A length of 0 gives a name that is present
    // but empty.
    void take(const char* complaint, std::optional<std::string>& name) {
        std::uint16_t length = 0;
        take(complaint, length);
        name = text_of(take_bytes(complaint, length));
    }

    /// A record may end after any optional part, though its flags promise more.
    void take_optional(bool flagged, const char* complaint, auto& field) {
        // ended_ is set only after an optional part has used up the record. With kSize and
        // kOwnerName flagged, 64 bytes are accepted and the name stays unset, while 56 bytes
        // throw, because the first flagged part must be there.
        if (!flagged || ended_)
            return;
        take(complaint, field);
        ended_ = rest_.empty();
    }

private:
    ByteView take_bytes(const char* complaint, std::size_t count) {
        if (rest_.size() < count)
            throw ZeltIOException(kSource, complaint);
        // The shortened view is computed first and exchange returns the old one, so first(count)
        // yields just the bytes that rest_ gives up. The check above keeps subspan in range.
        return std::exchange(rest_, rest_.subspan(count)).first(count);
    }

    // A view, so the record must stay alive and unchanged during the reading.
    ByteView rest_;
    bool ended_ = false;
};

// Any failure of lstat, a denial included, is thrown as ZeltFileNotFoundException.
struct stat lstat_or_throw(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw ZeltFileNotFoundException(kSource, "Taking information of a file by lstat was failed.");
    return status;
}

std::optional<std::string> name_if_given(std::string_view name) {
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

}  // namespace

ZeltFileAttributes::ZeltFileAttributes(Type default_type, ByteView record)
    : fields_{.type = default_type}, record_(copy_of(record)) {
    // Checked here because read_record answers an empty buffer with ZeltIllegalStateException,
    // whereas an empty argument counts as a malformed record.
    if (record.empty())
        throw ZeltIOException(kSource, kBadLength);
    read_record();
}

ZeltFileAttributes ZeltFileAttributes::create_by_stat(const std::string& path, Flags options) {
    ZeltFileAttributes attributes;
    attributes.capture_stat(path, options);
    return attributes;
}

ZeltFileAttributes ZeltFileAttributes::create_by_lstat(const std::string& path, Flags options) {
    ZeltFileAttributes attributes;
    attributes.capture_lstat(path, options);
    return attributes;
}

ZeltFileAttributes ZeltFileAttributes::create_from_values(const Values& values) {
    ZeltFileAttributes attributes;
    attributes.set_values(values);
    return attributes;
}

void ZeltFileAttributes::capture_stat(const std::string& path, Flags options) {
    capture(Type::kStat, path, options);
}

void ZeltFileAttributes::capture_lstat(const std::string& path, Flags options) {
    capture(Type::kLstat, path, options);
}

void ZeltFileAttributes::capture(Type type, const std::string& path, Flags options) {
    const struct stat status = type == Type::kLstat ? lstat_or_throw(path) : _file::stat_or_throw(kSource, path);
    // The mask lets only kSize and kDevice through from the options, so a bit such as kAddRead
    // cannot slip into the record. The name flags are added further down.
    Fields fields{.type = type,
                  .flags = kMode | kUid | kGid | kMtime | kAtime | kCtime | (options & (kSize | kDevice)),
                  .mode = status.st_mode,
                  .uid = status.st_uid,
                  .gid = status.st_gid,
                  .mtime = status.st_mtime,
                  .atime = status.st_atime,
                  .ctime = status.st_ctime,
                  .size = options & kSize ? static_cast<std::uint64_t>(status.st_size) : 0,
                  .device = options & kDevice ? status.st_rdev : 0};
    // Root is id 0 on every host, whatever it is called there.
    if (options & kOwnerName && fields.uid != 0)
        fields.owner_name = zelt_get_user_name_by_uid_2(fields.uid);
    if (options & kGroupName && fields.gid != 0)
        fields.group_name = zelt_get_group_name_by_gid_2(fields.gid);
    // The name flags follow what is held, not what was asked for: id 0 gets no name and therefore
    // no flag, which encode relies on.
    fields.flags |= (fields.owner_name ? kOwnerName : 0) | (fields.group_name ? kGroupName : 0);
    adopt(std::move(fields));
}

void ZeltFileAttributes::set_values(const Values& values) {
    // True for a flag that promises a value which was not given; an empty name counts as not
    // given. The test comes before adopt, so a throw leaves the old values in place.
    const auto lacks = [&](Flags flag, bool given) { return (values.flags & flag) != 0 && !given; };
    if (lacks(kAtime, values.atime.has_value()) || lacks(kMtime, values.mtime.has_value()) ||
        lacks(kCtime, values.ctime.has_value()) || lacks(kOwnerName, !values.owner_name.empty()) ||
        lacks(kGroupName, !values.group_name.empty()))
        throw _rt::ZeltNullPointerException(kSource);

    adopt({.type = values.link ? Type::kLstat : Type::kStat,
           .flags = values.flags,
           .mode = values.mode,
           .uid = values.uid,
           .gid = values.gid,
           .mtime = values.mtime.value_or(0),
           .atime = values.atime.value_or(0),
           .ctime = values.ctime.value_or(0),
           .creation_time = values.creation_time,
           .windows_attributes = values.windows_attributes,
           .owner_name = name_if_given(values.owner_name),
           .group_name = name_if_given(values.group_name)});
}

void ZeltFileAttributes::reset_mode_only(std::uint32_t mode, bool link) {
    // All other values become zero with their flags clear.
    set_values({.flags = kMode, .mode = mode, .link = link});
}

void ZeltFileAttributes::reset_values() noexcept {
    fields_ = {};
    record_.clear();
}

void ZeltFileAttributes::adopt(Fields fields) {
    // encode may throw, for a missing name or an overlong record, so it runs while the old fields_
    // and record_ are still whole. It must also read the fields before they are moved from.
    record_ = encode(fields);
    fields_ = std::move(fields);
}

Bytes ZeltFileAttributes::encode(const Fields& fields) {
    Bytes record;
    record.reserve(kFixedLength + sizeof fields.size);
    // The 16-bit zero keeps the place of the length, which is known only once the optional parts
    // are written.
    put(record, kRevision, static_cast<std::uint8_t>(fields.type), std::uint16_t{0}, fields.flags, fields.mode,
        fields.uid, fields.gid, fields.mtime, fields.atime, fields.ctime, fields.creation_time,
        fields.windows_attributes);
    // The optional parts carry no tags. A reader finds them by flags and position alone, so their
    // order is part of the format.
    if (fields.flags & kSize)
        put(record, fields.size);
    if (fields.flags & kOwnerName)
        put_name(record, fields.owner_name);
    if (fields.flags & kGroupName)
        put_name(record, fields.group_name);
    if (fields.flags & kDevice)
        put(record, fields.device);

    // The length field counts the size field even where that is absent.
    const std::size_t length = record.size() + (fields.flags & kSize ? 0 : sizeof fields.size);
    // A bare record has 56 bytes and states 64; with a size it has 64 and states 64 as well. A sum
    // above 65535 does not fit the two-byte field.
    if (!std::in_range<std::uint16_t>(length))
        throw ZeltIOException(kSource, kBadLength);
    store_big_endian(&record[kLengthOffset], static_cast<std::uint16_t>(length));
    return record;
}

// Throws if a name was dropped while its flag is still set; the old record then stays.
void ZeltFileAttributes::write_record() {
    record_ = encode(fields_);
}

// Decodes straight into fields_, so a throw midway leaves the values read up to then.
void ZeltFileAttributes::read_record() {
    if (record_.empty())
        throw ZeltIllegalStateException(kSource, "File attribute buffer is null.");
    if (record_.size() < kFixedLength)
        throw ZeltIOException(kSource, kBadLength);

    RecordReader reader(record_);
    std::uint8_t revision = 0;
    std::uint8_t type_code = 0;
    std::uint16_t length = 0;
    reader.take(kBadLength, revision, type_code, length);
    if (revision != kRevision)
        throw ZeltIOException(kSource, "Unexpected revision of attribute.");
    const Type type{type_code};
    // Any byte converts to the enum, so the code has to be checked: 1, 2 and 255 pass, while 0 and
    // 5 are refused along with unknown ones.
    if (type != Type::kStat && type != Type::kLstat && type != Type::kAny)
        throw ZeltIOException(kSource, "Unexpected type of attribute.");
    fields_.type = type;
    if (length < kFixedLength)
        throw ZeltIOException(kSource, kBadLength);

    // The size check above guarantees these 52 bytes behind the 4 already taken. The order is that
    // of encode, with mtime before atime.
    reader.take(kBadLength, fields_.flags, fields_.mode, fields_.uid, fields_.gid, fields_.mtime, fields_.atime,
                fields_.ctime, fields_.creation_time, fields_.windows_attributes);
    // has_flags already sees the flags just read from this record.
    reader.take_optional(has_flags(kSize), kBadSizeOrName, fields_.size);
    reader.take_optional(has_flags(kOwnerName), kBadSizeOrName, fields_.owner_name);
    reader.take_optional(has_flags(kGroupName), kBadSizeOrName, fields_.group_name);
    reader.take_optional(has_flags(kDevice), kBadDevice, fields_.device);
}

// An empty record_ means that nothing is held. The values come from fields_, so a setter's change
// shows even before write_record.
const ZeltFileAttributes::Fields& ZeltFileAttributes::held() const {
    if (record_.empty())
        throw ZeltIllegalStateException(kSource, "A buffer where the information should be saved is null.");
    return fields_;
}

void ZeltFileAttributes::require(Flags bits) const {
    if (!has_flags(bits))
        throw ZeltIllegalStateException(kSource);
}

bool ZeltFileAttributes::is_read_only() const noexcept {
    // When present, the Windows word decides alone and the mode is not looked at.
    if (has_flags(kWindowsAttributes))
        return (fields_.windows_attributes & kWindowsReadOnly) != 0;
    // Read-only means that the owner may read but not write: 0444 gives true, 0644 false, and 0000
    // false too.
    return has_flags(kMode) && (fields_.mode & (S_IRUSR | S_IWUSR)) == S_IRUSR;
}

void ZeltFileAttributes::set_mode(std::uint32_t mode) {
    require(kMode);
    fields_.mode = mode;
}

void ZeltFileAttributes::set_base_mode(std::uint32_t mode) {
    require(kAdjustExecute);
    // Kept outside fields_, so it is not part of the record and survives a new capture.
    base_mode_ = mode;
}

void ZeltFileAttributes::set_windows_attributes(std::uint32_t word) noexcept {
    fields_.windows_attributes = word;
    // Sets its own flag, where set_mode requires one that is already there.
    fields_.flags |= kWindowsAttributes;
}

void ZeltFileAttributes::replace_by_uid(std::uint32_t uid) {
    require(kUid);
    // When attributes are applied, a known name wins over the id, so the old name would undo the
    // new uid. Its flag goes too, because encode throws for a flagged name that is missing.
    drop_owner_name_copy();
    clear_flags(kOwnerName);
    zelt_log_debug(kSource, "replace_by_uid replaced=%d, by=%d.", fields_.uid, uid);
    fields_.uid = uid;
}

void ZeltFileAttributes::replace_by_gid(std::uint32_t gid) {
    require(kGid);
    drop_group_name_copy();
    clear_flags(kGroupName);
    zelt_log_debug(kSource, "replace_by_gid replaced=%d, by=%d.", fields_.gid, gid);
    fields_.gid = gid;
}

void ZeltFileAttributes::replace_by_owner_name(std::string name) {
    require(kUid);
    // An absent name has length 0, which guards the dereference. The line is logged before the
    // move below empties the argument.
    zelt_log_debug(kSource, "replace_by_owner_name replaced=%s, by=%s.",
                   get_owner_name_length() != 0 ? printable(*fields_.owner_name).c_str() : "null",
                   printable(name).c_str());
    // The uid stays as it was and still serves where the name is unknown.
    fields_.owner_name = std::move(name);
    fields_.flags |= kOwnerName;
}

void ZeltFileAttributes::replace_by_group_name(std::string name) {
    require(kGid);
    zelt_log_debug(kSource, "replace_by_group_name replaced=%s, by=%s.",
                   get_group_name_length() != 0 ? printable(*fields_.group_name).c_str() : "(null)",
                   printable(name).c_str());
    fields_.group_name = std::move(name);
    fields_.flags |= kGroupName;
}

std::string ZeltFileAttributes::to_string() const {
    std::string text = "type(" + std::to_string(static_cast<int>(fields_.type)) + ")";
    // The value is built even when the flag is clear, so the arguments must work without it, as
    // get_owner_name does by giving an empty text.
    const auto add = [&](Flags flag, const char* label, const std::string& value) {
        if (has_flags(flag))
            text.append(", ").append(label).append(value).append(")");
    };
    const auto add_time = [&](Flags flag, const char* label, std::int64_t time) {
        if (!has_flags(flag))
            return;
        text.append(", ").append(label);
        try {
            // A time that cannot be formatted is reported, and the remaining attributes are still
            // added.
            text += _rt::ZeltDateTime::format_local_time(time) + ")";
        } catch (const _rt::ZeltException& exception) {
            _rt::report_exception(kSource, exception);
        }
    };

    const std::string mode = mode_to_string(fields_.mode, true);
    add(kMode, "mode(", mode);
    // The leading 1 or 0 tells whether a base mode was set, since a base mode of 0 and none at all
    // both print as dashes.
    add(kAdjustExecute, "mode_execnise(specified_base[",
        (base_mode_ ? "1 " : "0 ") + mode_to_string(base_mode_.value_or(0), true) + "] " + mode);
    add(kUid, "owner(", std::to_string(fields_.uid));
    add(kOwnerName, "owner_name(", get_owner_name());
    add(kGid, "group(", std::to_string(fields_.gid));
    add(kGroupName, "group_name(", get_group_name());
    add_time(kMtime, "mtime(", fields_.mtime);
    add_time(kCtime, "ux_ctime(", fields_.ctime);
    add_time(kAtime, "atime(", fields_.atime);
    add(kSize, "fsize(", std::to_string(static_cast<std::int64_t>(fields_.size)));
    return text;
}

// Goes from the last letter to the first while shifting the mode right, and puts a dash where the
// bit is clear. 04755 gives "s--rwxr-xr-x" with the special places, and 0644 gives "rw-r--r--"
// without them. Higher bits, such as the file type, are never reached.
std::string ZeltFileAttributes::mode_to_string(std::uint32_t mode, bool with_special) {
    std::string text = with_special ? "sStrwxrwxrwx" : "rwxrwxrwx";
    for (auto letter = text.rbegin(); letter != text.rend(); ++letter, mode >>= 1) {
        if ((mode & 1) == 0)
            *letter = '-';
    }
    return text;
}

}  // namespace zelt::io

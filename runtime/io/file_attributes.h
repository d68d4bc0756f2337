#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/bytes.h"

namespace zelt::io {

/// The Unix attributes of one file, and the big-endian record in which they travel between hosts. Capturing, building
/// and reading leave a record held; the setters do not rewrite it. One thread at a time.
class ZeltFileAttributes {
public:
    enum class Type : std::uint8_t {
        kNone = 0,
        kStat = 1,   ///< Of what a path leads to.
        kLstat = 2,  ///< Of the path itself: applied without following a final link, and without the mode.
        kReserved = 5,
        kAny = 255,  ///< Applied as `kStat`.
    };

    /// What `save_as_stat` does when a system call fails.
    enum class FailurePolicy : std::uint8_t { kLog, kThrowAtOnce, kThrowAtEnd };

    using Flags = std::uint32_t;
    static constexpr Flags kMode = 0x80000000;
    static constexpr Flags kUid = 0x40000000;
    static constexpr Flags kGid = 0x20000000;
    static constexpr Flags kMtime = 0x10000000;
    static constexpr Flags kAtime = 0x08000000;
    static constexpr Flags kCtime = 0x04000000;
    static constexpr Flags kWindowsAttributes = 0x01000000;
    // The optional parts of the record, and the options of a capture.
    static constexpr Flags kSize = 0x00800000;
    static constexpr Flags kDevice = 0x00400000;
    static constexpr Flags kOwnerName = 0x00080000;
    static constexpr Flags kGroupName = 0x00040000;
    // Without `kMode`: add these bits of the mode word to the file's mode.
    static constexpr Flags kAddRead = 0x00008000;
    static constexpr Flags kAddWrite = 0x00004000;
    static constexpr Flags kAddExecute = 0x00002000;
    /// Without any of those: make the file executable, or not, as the mode word is.
    static constexpr Flags kAdjustExecute = 0x00001000;

    /// Times are seconds since the epoch. A time or name whose flag is set must be given.
    struct Values {
        Flags flags = 0;
        std::uint32_t mode = 0;
        std::uint32_t uid = 0;
        std::uint32_t gid = 0;
        std::optional<std::int64_t> atime = {};
        std::optional<std::int64_t> mtime = {};
        std::optional<std::int64_t> ctime = {};
        std::uint64_t creation_time = 0;
        std::uint32_t windows_attributes = 0;
        bool link = false;
        std::string_view owner_name = {};
        std::string_view group_name = {};
    };

    ZeltFileAttributes() = default;
    /// Throws `ZeltIOException` for a malformed record. The record's own type replaces the default.
    ZeltFileAttributes(Type default_type, ByteView record);

    static ZeltFileAttributes create_from_record(Type default_type, ByteView record) { return {default_type, record}; }
    static ZeltFileAttributes create_by_stat(const std::string& path, Flags options = 0);
    static ZeltFileAttributes create_by_lstat(const std::string& path, Flags options = 0);
    static ZeltFileAttributes create_from_values(const Values& values);

    // These replace every value, or nothing when they fail. The failure policy and the base mode stay.
    void capture_stat(const std::string& path, Flags options = 0);
    void capture_lstat(const std::string& path, Flags options = 0);
    void set_values(const Values& values);
    void reset_mode_only(std::uint32_t mode, bool link);
    void reset_values() noexcept;

    void reset() noexcept { *this = {}; }

    void write_record();
    void read_record();
    Type get_type() const noexcept { return fields_.type; }
    ByteView get_buffer() const noexcept { return record_; }
    std::size_t get_length() const noexcept { return record_.size(); }
    bool is_empty() const noexcept { return fields_.type == Type::kNone || record_.empty(); }

    Flags get_flags() const noexcept { return fields_.flags; }
    bool has_flags(Flags bits) const noexcept { return (fields_.flags & bits) == bits; }
    void clear_flags(Flags bits) noexcept { fields_.flags &= ~bits; }

    // These throw `ZeltIllegalStateException` while no record is held.
    std::uint32_t get_mode() const { return held().mode; }
    std::uint32_t get_uid() const { return held().uid; }
    std::uint32_t get_gid() const { return held().gid; }
    std::timespec get_atime() const { return {held().atime, 0}; }
    std::timespec get_mtime() const { return {held().mtime, 0}; }
    std::timespec get_ctime() const { return {held().ctime, 0}; }

    std::uint64_t get_creation_time() const noexcept { return fields_.creation_time; }
    std::uint32_t get_windows_attributes() const noexcept { return fields_.windows_attributes; }
    std::uint64_t get_size() const noexcept { return fields_.size; }
    std::uint64_t get_device() const noexcept { return fields_.device; }
    std::string get_owner_name() const { return fields_.owner_name.value_or(""); }
    std::string get_group_name() const { return fields_.group_name.value_or(""); }
    std::size_t get_owner_name_length() const noexcept { return fields_.owner_name ? fields_.owner_name->size() : 0; }
    std::size_t get_group_name_length() const noexcept { return fields_.group_name ? fields_.group_name->size() : 0; }
    bool is_read_only() const noexcept;

    // These throw `ZeltIllegalStateException` unless the flag of what they change is set. A new id drops the name.
    void set_mode(std::uint32_t mode);
    /// The mode that `kAdjustExecute` starts from in place of the file's own.
    void set_base_mode(std::uint32_t mode);
    void replace_by_uid(std::uint32_t uid);
    void replace_by_gid(std::uint32_t gid);
    void replace_by_owner_name(std::string name);
    void replace_by_group_name(std::string name);

    void set_windows_attributes(std::uint32_t word) noexcept;
    void set_failure_policy(FailurePolicy policy) noexcept { policy_ = policy; }
    void drop_owner_name_copy() noexcept { fields_.owner_name.reset(); }
    void drop_group_name_copy() noexcept { fields_.group_name.reset(); }

    /// Applies mode, owner and times to a path. A name that this host knows wins over its id. Tells whether a change
    /// of mode was called for.
    bool save_as_stat(const std::string& path) const;
    bool save_as_stat_posix(const std::string& path) const;
    void save_as_stat_posix_link(const std::string& path) const;

    static constexpr bool supports_posix() noexcept { return true; }
    static constexpr bool supports_windows_attributes() noexcept { return false; }
    void apply_windows_attributes(const std::string&) const noexcept {}

    std::string to_string() const;
    /// "rwxr-xr-x", after three places for the set-id and sticky bits when they are asked for.
    static std::string mode_to_string(std::uint32_t mode, bool with_special);

private:
    struct Fields {
        Type type = Type::kNone;
        Flags flags = 0;
        std::uint32_t mode = 0;
        std::uint32_t uid = 0;
        std::uint32_t gid = 0;
        std::int64_t mtime = 0;
        std::int64_t atime = 0;
        std::int64_t ctime = 0;
        std::uint64_t creation_time = 0;
        std::uint32_t windows_attributes = 0;
        std::uint64_t size = 0;
        std::uint64_t device = 0;
        std::optional<std::string> owner_name = {};
        std::optional<std::string> group_name = {};
    };
    class Application;

    static Bytes encode(const Fields& fields);
    void capture(Type type, const std::string& path, Flags options);
    void adopt(Fields fields);
    const Fields& held() const;
    void require(Flags bits) const;

    Fields fields_;
    Bytes record_;
    std::optional<std::uint32_t> base_mode_;
    FailurePolicy policy_ = FailurePolicy::kLog;
};

}  // namespace zelt::io

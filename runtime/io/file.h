#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/io/exception.h"
#include "runtime/io/file_attributes.h"

namespace zelt::io {

class ZeltFile;

/// Whether a question about a symbolic link is answered by its target or by the link itself.
enum class Links { kFollow, kNoFollow };

/// The ids of the process by which access is judged.
enum class AccessIds { kReal, kEffective };

class ZeltFilenameFilter {
public:
    virtual ~ZeltFilenameFilter() = default;
    virtual bool accept(const ZeltFile& directory, const std::string& name) = 0;
};

/// A path, kept exactly as it was given, and the operations on the entry it names. Nothing is cached: every query asks
/// the system again. A copy has the path but not the listing. One thread at a time.
///
/// A failure is sorted by its error number into `ZeltSecurityException` (EACCES), `ZeltUnpermittedOperationException`
/// (changes only), `ZeltIOException` and `ZeltStdException`. Any other number is a plain `ZeltException` from a query,
/// and an INFO line and false from a change.
class ZeltFile {
public:
    ZeltFile();
    explicit ZeltFile(std::string path);
    /// An empty parent gives the child alone.
    ZeltFile(std::string parent, std::string_view child);
    ZeltFile(const ZeltFile& other);
    ZeltFile& operator=(const ZeltFile& other);
    ~ZeltFile();

    static std::unique_ptr<ZeltFile> create(std::string path);
    static std::unique_ptr<ZeltFile> create(std::string parent, std::string_view child);
    std::unique_ptr<ZeltFile> clone() const { return create(path_); }

    // The path as text. A normalized path can name another entry than the path does ("link/../f"), and the canonical
    // path of a missing entry is only normalized: neither may decide on access.
    const std::string& get_path() const noexcept { return path_; }
    std::string get_normalized_path() const;
    std::string get_absolute_path() const;
    std::string get_absolute_normalized_path() const;
    std::string get_canonical_path() const;
    /// The last element; "." after a trailing separator.
    std::string get_name() const;
    /// Null for the root and for an empty path; an empty path for a single relative name.
    std::unique_ptr<ZeltFile> get_parent_file() const;
    bool equals(const ZeltFile& other) const noexcept { return path_ == other.path_; }
    bool is_absolute() const noexcept { return path_.starts_with('/'); }
    bool is_relative() const noexcept { return !is_absolute(); }

    // Queries. A missing entry answers false or 0, except where noted.
    bool exists(Links links = Links::kFollow) const;
    bool is_file(Links links = Links::kFollow) const;
    bool is_directory(Links links = Links::kFollow) const;
    bool is_symbolic_link() const;
    /// Throws `ZeltFileNotFoundException` for a missing entry, as does `is_fifo_or_socket`.
    bool is_device(Links links = Links::kFollow) const;
    bool is_fifo_or_socket(Links links = Links::kFollow) const;
    bool reserved_test1() const noexcept { return false; }
    bool reserved_test2() const noexcept { return false; }
    bool is_empty() const;
    /// 0 for anything but a regular file.
    std::uint64_t length() const;
    /// Whole seconds, as milliseconds since the epoch; a link's own time; 0 after any failure.
    std::int64_t last_modified() const;
    /// Throws when the entry is no link.
    std::string read_symbolic_link() const;

    // True for every symbolic link, whatever it leads to.
    bool can_execute(AccessIds ids = AccessIds::kReal) const;
    bool can_read(AccessIds ids = AccessIds::kReal) const;
    bool can_write(AccessIds ids = AccessIds::kReal) const;

    // Changes. Making a directory that exists and removing an entry that does not both answer true.
    bool mkdir() const;
    bool mkdirs() const;
    bool make_hard_link(const std::string& existing) const;
    bool make_symbolic_link(const std::string& target) const;
    bool make_device_node(mode_t mode, std::uint64_t device) const;
    /// A FIFO or a socket file, by the type bits of `mode`. A socket file replaces whatever is there.
    bool make_special_file(mode_t mode) const;
    bool make_fifo(mode_t mode) const;
    static bool make_socket_file(const std::string& path, mode_t mode);
    bool rename_to(const ZeltFile& destination) const;
    /// Removes a link, never its target, and a directory only when it is empty.
    bool remove() const;

    // Attributes. The setters change a link itself, which has no mode, and throw at the first failure; `touch` logs it.
    void read_attributes(ZeltFileAttributes& attributes, Links links, ZeltFileAttributes::Flags options = 0) const;
    ZeltFileAttributes get_attributes() const;
    void set_owner(uid_t uid, gid_t gid) const;
    void set_mode(mode_t mode) const;
    /// Changes nothing unless both are given.
    void set_times(std::optional<std::timespec> access, std::optional<std::timespec> modification) const;
    void touch() const;
    void apply_attribute_record(ZeltFileAttributes::Type default_type, ByteView record) const;

    // Listing, in the system's order and without "." and "..". What is no directory has no entries.
    void list() { start_listing(nullptr, ""); }
    /// The filter, if any, outlives the listing.
    void list_filtered(ZeltFilenameFilter* filter) { start_listing(filter, " with a filter"); }
    bool has_next();
    /// Null at the end.
    std::unique_ptr<ZeltFile> next();
    /// An entry that `has_next` has announced is still handed out.
    void skip_remaining();
    void end_list() noexcept;

private:
    struct Listing;

    void start_listing(ZeltFilenameFilter* filter, std::string_view detail);
    Listing& started_listing();

    std::string path_;
    std::unique_ptr<Listing> listing_;
};

/// Takes one trailing "/" off a path or else, unless `keep_dot`, one trailing "/.". It folds nothing, and leaves "/"
/// and "/." as they are.
std::string zelt_normalize_path(std::string_view path, bool keep_dot);

/// True for a path that ends in "/" or "/.".
constexpr bool has_directory_ending(std::string_view path) noexcept {
    return path.ends_with('/') || path.ends_with("/.");
}

/// Takes one leading separator off `path` and returns it; empty for a relative path.
constexpr std::string_view split_root(std::string_view& path) noexcept {
    const std::string_view root = path.substr(0, path.starts_with('/') ? 1 : 0);
    path.remove_prefix(root.size());
    return root;
}

}  // namespace zelt::io

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/io/file.h"

namespace _kiv::_rt {

class KivFile;

class KivFilenameFilter {
public:
    virtual ~KivFilenameFilter() = default;
    /// True keeps the entry in the listing.
    virtual bool accept(const KivFile& directory, const std::string& name) = 0;
};

/// The base of the product's kinds of file: a runtime file, which may be loaded later, and a filtered listing. The
/// operations are those of `ZeltFile`, and throw `ZeltIllegalStateException` while none is loaded. A copy has the path
/// but not the listing. One thread at a time.
class KivFile {
public:
    using Links = zelt::io::Links;
    using AccessIds = zelt::io::AccessIds;

    KivFile() = default;
    explicit KivFile(std::string path) : file_(std::in_place, std::move(path)) {}
    KivFile(std::string parent, std::string_view child) : file_(std::in_place, std::move(parent), child) {}
    explicit KivFile(const zelt::io::ZeltFile& file) : file_(file) {}
    KivFile(const KivFile& other) : file_(other.file_) {}
    /// Unlike the plain copy, insists on a file that is there and loaded.
    explicit KivFile(const KivFile* other);
    KivFile& operator=(const KivFile& other);
    virtual ~KivFile() = default;

    static std::unique_ptr<KivFile> create(std::string path) { return std::make_unique<KivFile>(std::move(path)); }
    static std::unique_ptr<KivFile> create(std::string parent, std::string_view child) {
        return std::make_unique<KivFile>(std::move(parent), child);
    }
    static std::unique_ptr<KivFile> create(const KivFile* other) { return std::make_unique<KivFile>(other); }
    virtual std::unique_ptr<KivFile> clone() const { return std::make_unique<KivFile>(*this); }

    bool has_file() const noexcept { return file_.has_value(); }
    void load(std::string path);
    void release() noexcept;
    const zelt::io::ZeltFile& get_file() const;
    const KivFile& check_loaded() const;

    /// Null when the path has no parent.
    std::unique_ptr<KivFile> get_parent_file() const;
    /// Throws `ZeltIllegalArgumentException` when the other has no file.
    bool equals(const KivFile& other) const;

    const std::string& get_path() const { return file().get_path(); }
    std::string get_normalized_path() const { return file().get_normalized_path(); }
    std::string get_absolute_path() const { return file().get_absolute_path(); }
    std::string get_absolute_normalized_path() const { return file().get_absolute_normalized_path(); }
    std::string get_canonical_path() const { return file().get_canonical_path(); }
    std::string get_name() const { return file().get_name(); }
    bool is_absolute() const { return file().is_absolute(); }
    bool is_relative() const { return file().is_relative(); }

    bool exists(Links links = Links::kFollow) const { return file().exists(links); }
    bool is_file(Links links = Links::kFollow) const { return file().is_file(links); }
    bool is_directory(Links links = Links::kFollow) const { return file().is_directory(links); }
    bool is_symbolic_link() const { return file().is_symbolic_link(); }
    bool is_broken_symbolic_link() const { return is_symbolic_link() && !exists(Links::kFollow); }
    bool is_device(Links links = Links::kFollow) const { return file().is_device(links); }
    bool is_fifo_or_socket(Links links = Links::kFollow) const { return file().is_fifo_or_socket(links); }
    bool reserved_test1() const { return file().reserved_test1(); }
    bool reserved_test2() const { return file().reserved_test2(); }
    bool is_empty() const { return file().is_empty(); }
    std::uint64_t length() const { return file().length(); }
    std::int64_t last_modified() const { return file().last_modified(); }
    std::string read_symbolic_link() const { return file().read_symbolic_link(); }
    bool can_execute(AccessIds ids = AccessIds::kReal) const { return file().can_execute(ids); }
    bool can_read(AccessIds ids = AccessIds::kReal) const { return file().can_read(ids); }
    bool can_write(AccessIds ids = AccessIds::kReal) const { return file().can_write(ids); }

    bool mkdir() const { return file().mkdir(); }
    bool mkdirs() const { return file().mkdirs(); }
    bool make_hard_link(const std::string& existing) const { return file().make_hard_link(existing); }
    bool make_symbolic_link(const std::string& target) const { return file().make_symbolic_link(target); }
    bool make_device_node(mode_t mode, std::uint64_t device) const { return file().make_device_node(mode, device); }
    bool make_special_file(mode_t mode) const { return file().make_special_file(mode); }
    bool rename_to(const KivFile& destination) const { return file().rename_to(destination.file()); }
    bool remove() const { return file().remove(); }

    void read_attributes(zelt::io::ZeltFileAttributes& attributes, Links links,
                         zelt::io::ZeltFileAttributes::Flags options = 0) const {
        get_file().read_attributes(attributes, links, options);
    }
    void set_owner(uid_t uid, gid_t gid) const { get_file().set_owner(uid, gid); }
    void set_mode(mode_t mode) const { get_file().set_mode(mode); }
    void set_times(std::optional<std::timespec> access, std::optional<std::timespec> modification) const {
        get_file().set_times(access, modification);
    }
    void touch() const { get_file().touch(); }
    void apply_attribute_record(zelt::io::ZeltFileAttributes::Type default_type, zelt::ByteView record) const {
        get_file().apply_attribute_record(default_type, record);
    }

    void list() { list_filtered(nullptr); }
    /// The filter, if any, outlives the listing.
    void list_filtered(KivFilenameFilter* filter);
    bool has_next();
    /// Null at the end.
    std::unique_ptr<KivFile> next();
    void skip_remaining();

protected:
    // The objects that stand for this file's parent and for the entries of its listing.
    virtual std::unique_ptr<KivFile> wrap_parent(const zelt::io::ZeltFile& parent) const;
    virtual std::unique_ptr<KivFile> wrap_entry(const zelt::io::ZeltFile& entry) const;

private:
    const zelt::io::ZeltFile& file() const { return *check_loaded().file_; }
    void clear_listing() noexcept;

    std::optional<zelt::io::ZeltFile> file_;
    std::unique_ptr<KivFile> pending_;
    KivFilenameFilter* filter_ = nullptr;
};

}  // namespace _kiv::_rt

/*
 * Answers questions about a path and walks the entries of a directory, turning system errors into
 * the runtime's exceptions. The type tests and exists share mode_of, where a mode word of 0 stands
 * for a missing entry, and the access and device tests first ask is_symbolic_link where links
 * matter. A listing runs in steps: start_listing sets listing_, has_next fetches one accepted
 * entry ahead into pending, and next hands it over. Without a started listing, has_next, next and
 * skip_remaining throw.
 */
#include "runtime/io/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include "runtime/io/file_errors.h"

namespace zelt::io {
namespace {

namespace fs = boost::filesystem;
using _file::ErrorClass;
using _file::Failure;
using _file::is_missing;
using boost::system::error_code;

constexpr char kSource[] = "zelt::io::ZeltFile";

// Nothing is thrown yet: the caller may classify the failure first, take only its message, or
// raise it.
Failure failed_query(std::string_view phrase, const std::string& path, int error) {
    return {_file::Operation::kQuery, phrase, path, error};
}

/// The mode word of the entry; 0, which is no type, when there is none.
mode_t mode_of(const std::string& path, Links links, std::string_view phrase) {
    struct stat status {};
    const bool follow = links == Links::kFollow;
    if ((follow ? ::stat : ::lstat)(path.c_str(), &status) == 0)
        return status.st_mode;
    // ENOLINK counts as missing only when the link itself is asked about. Any other number is
    // raised, and raise must not return, as no value follows it.
    if (is_missing(errno) || (!follow && errno == ENOLINK))
        return 0;
    failed_query(phrase, path, errno).raise(kSource);
}

/// The mode word for a test of the type. Not following, that is the link test's own, so one call answers both.
mode_t mode_for_type_test(const std::string& path, Links links, std::string_view phrase) {
    return mode_of(path, links, links == Links::kFollow ? phrase : "reading if the path is a symbolic link");
}

/// The mode word of an entry that must exist; 0 for a link that is not to be followed.
mode_t required_mode_of(const ZeltFile& file, Links links) {
    // 0 matches none of the S_IS tests, so is_device and is_fifo_or_socket answer false for the
    // link.
    if (links == Links::kNoFollow && file.is_symbolic_link())
        return 0;
    return _file::stat_or_throw(kSource, file.get_path()).st_mode;
}

// A link is answered before access is checked, so even a dangling one gives true.
bool has_access(const ZeltFile& file, int wanted, AccessIds ids) {
    if (file.is_symbolic_link())
        return true;
    // Flag 0 judges by the real ids and AT_EACCESS by the effective ones, which differ in a set-id
    // program.
    if (::faccessat(AT_FDCWD, file.get_path().c_str(), wanted, ids == AccessIds::kEffective ? AT_EACCESS : 0) == 0)
        return true;
    if (errno == EACCES || errno == ENOENT)
        return false;
    throw _rt::ZeltStdException(kSource, _rt::ErrorCode{});
}

// The classes that get_canonical_path and read_symbolic_link pass on unchanged; for other failures
// each has its own fallback.
bool is_denial_or_io(ErrorClass error_class) noexcept {
    return error_class == ErrorClass::kSecurity || error_class == ErrorClass::kIo;
}

// Joins without folding: with /srv as the current directory, "a/../b" becomes "/srv/a/../b". An
// absolute path returns early, so it does not depend on the current directory being readable.
fs::path absolute_form(const std::string& path) {
    if (path.starts_with('/'))
        return path;
    error_code error;
    const fs::path current = fs::current_path(error);
    if (error)
        failed_query("making an absolute path of a file", path, error.value()).raise(kSource);
    return fs::absolute(path, current);
}

}  // namespace

// One run through a directory. A default cursor equals the end, so a default Listing has no
// entries. While pending is set, the cursor already stands behind that entry. The filter is
// borrowed, not owned.
struct ZeltFile::Listing {
    fs::directory_iterator cursor;
    ZeltFilenameFilter* filter = nullptr;
    std::unique_ptr<ZeltFile> pending;

    bool at_end() const noexcept { return cursor == fs::directory_iterator(); }

    void advance(const std::string& directory) {
        // The error_code form keeps Boost from throwing an exception type of its own.
        error_code error;
        if (cursor.increment(error); error)
            failed_query("advancing directory iterator", directory, error.value()).raise(kSource);
    }
};

ZeltFile::ZeltFile() = default;

ZeltFile::ZeltFile(std::string path) : path_(std::move(path)) {}

// Adds a separator only where both sides have text and none is there: "a" and "b" give "a/b", as
// do "a/" and "b", while "a" and "" stay "a".
ZeltFile::ZeltFile(std::string parent, std::string_view child) : path_(std::move(parent)) {
    if (!child.empty() && !path_.empty() && !path_.ends_with('/'))
        path_ += '/';
    path_ += child;
}

// Leaves listing_ null, so a copy has to start its own listing before has_next.
ZeltFile::ZeltFile(const ZeltFile& other) : path_(other.path_) {}

ZeltFile& ZeltFile::operator=(const ZeltFile& other) {
    path_ = other.path_;
    return *this;
}

// Defined here because unique_ptr needs the complete Listing to delete it.
ZeltFile::~ZeltFile() = default;

std::unique_ptr<ZeltFile> ZeltFile::create(std::string path) {
    return _rt::translate_bad_alloc(kSource, [&] { return std::make_unique<ZeltFile>(std::move(path)); });
}

std::unique_ptr<ZeltFile> ZeltFile::create(std::string parent, std::string_view child) {
    return _rt::translate_bad_alloc(kSource, [&] { return std::make_unique<ZeltFile>(std::move(parent), child); });
}

std::string ZeltFile::get_normalized_path() const {
    return fs::path(path_).lexically_normal().string();
}

std::string ZeltFile::get_absolute_path() const {
    return absolute_form(path_).string();
}

std::string ZeltFile::get_absolute_normalized_path() const {
    return absolute_form(path_).lexically_normal().string();
}

std::string ZeltFile::get_canonical_path() const {
    error_code error;
    // The base "/" has no effect, since absolute_form has already made the path absolute.
    const fs::path canonical = fs::canonical(absolute_form(path_), "/", error);
    if (!error)
        return canonical.string();
    // A denial or an I/O failure is raised, so that it does not pass for a path that merely cannot
    // be resolved.
    const Failure failure = failed_query("making a canonical path of a file", path_, error.value());
    if (is_denial_or_io(failure.classify()))
        failure.raise(kSource);
    return get_normalized_path();
}

std::string ZeltFile::get_name() const {
    return fs::path(path_).filename().string();
}

std::unique_ptr<ZeltFile> ZeltFile::get_parent_file() const {
    const fs::path path(path_);
    // An empty path has an empty root_path, so one comparison covers it and "/".
    return path == path.root_path() ? nullptr : create(path.parent_path().string());
}

bool ZeltFile::exists(Links links) const {
    // An existing entry has type bits in its mode word, so it is nonzero even with permissions
    // 0000.
    return mode_of(path_, links, "reading existence of a file") != 0;
}

bool ZeltFile::is_file(Links links) const {
    return S_ISREG(mode_for_type_test(path_, links, "reading if the path is a file"));
}

bool ZeltFile::is_directory(Links links) const {
    return S_ISDIR(mode_for_type_test(path_, links, "reading if the path is a directory"));
}

bool ZeltFile::is_symbolic_link() const {
    return S_ISLNK(mode_for_type_test(path_, Links::kNoFollow, {}));
}

bool ZeltFile::is_device(Links links) const {
    const mode_t mode = required_mode_of(*this, links);
    return S_ISCHR(mode) || S_ISBLK(mode);
}

bool ZeltFile::is_fifo_or_socket(Links links) const {
    const mode_t mode = required_mode_of(*this, links);
    return S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool ZeltFile::is_empty() const {
    // Not `fs::is_empty`, which in Boost 1.74 reports every failure of `stat` as EPERM.
    struct stat status {};
    error_code error;
    if (::stat(path_.c_str(), &status) != 0)
        error.assign(errno, boost::system::system_category());
    // After a failed stat the zeroed status looks like an empty file, and a failed iterator looks
    // like the end. That is why the result counts only together with a clear error: a missing
    // entry answers false.
    const bool empty = S_ISDIR(status.st_mode) ? fs::directory_iterator(path_, error) == fs::directory_iterator()
                                               : status.st_size == 0;
    if (error && !is_missing(error.value()))
        failed_query("reading if the path is empty", path_, error.value()).raise(kSource);
    return empty && !error;
}

std::uint64_t ZeltFile::length() const {
    error_code error;
    const std::uint64_t size = fs::file_size(path_, error);
    // file_size also fails for directories and missing entries, which answer 0. Only for a regular
    // file is the failure raised.
    if (error && is_file())
        failed_query("reading a length of a file", path_, error.value()).raise(kSource);
    return error ? 0 : size;
}

std::int64_t ZeltFile::last_modified() const {
    constexpr std::int64_t kMillisecondsPerSecond = 1000;
    struct stat status {};
    return ::lstat(path_.c_str(), &status) == 0 ? status.st_mtime * kMillisecondsPerSecond : 0;
}

std::string ZeltFile::read_symbolic_link() const {
    error_code error;
    const fs::path target = fs::read_symlink(path_, error);
    if (!error)
        return target.string();
    const Failure failure = failed_query("reading a symbolic link name", path_, error.value());
    failure.raise_as(kSource, is_denial_or_io(failure.classify()) ? failure.classify() : ErrorClass::kStandard);
}

bool ZeltFile::can_execute(AccessIds ids) const {
    return has_access(*this, X_OK, ids);
}

bool ZeltFile::can_read(AccessIds ids) const {
    return has_access(*this, R_OK, ids);
}

bool ZeltFile::can_write(AccessIds ids) const {
    return has_access(*this, W_OK, ids);
}

void ZeltFile::start_listing(ZeltFilenameFilter* filter, std::string_view detail) {
    if (!is_directory()) {
        // An empty listing instead of none makes has_next answer false rather than throw.
        listing_ = std::make_unique<Listing>();
        return;
    }

    error_code error;
    fs::directory_iterator cursor(path_, error);
    if (!error) {
        listing_ = std::make_unique<Listing>(Listing{std::move(cursor), filter, nullptr});
        return;
    }

    // Drops the entries of an earlier listing, so that they are not taken for this one's. If there
    // was none, listing_ stays null.
    if (listing_)
        *listing_ = {};
    const std::string phrase = "resetting directory iterator" + std::string(detail);
    const std::string message = failed_query(phrase, path_, error.value()).message(ErrorClass::kSecurity);
    if (error.value() == EACCES)
        throw _rt::ZeltSecurityException(kSource, message);
    throw _rt::ZeltStdException(kSource, message);
}

ZeltFile::Listing& ZeltFile::started_listing() {
    if (!listing_)
        throw _rt::ZeltIllegalStateException(kSource);
    return *listing_;
}

// Repeated calls do not lose entries, because a found one waits in pending until next takes it.
// The path is tested again each time: once it is no directory, the answer is false even with an
// entry pending.
bool ZeltFile::has_next() {
    Listing& listing = started_listing();
    if (!is_directory())
        return false;
    while (!listing.pending && !listing.at_end()) {
        // Copied before advance moves the cursor off the entry. Since the cursor moves before the
        // filter runs, an entry whose filter call throws is not offered again.
        const fs::path entry = listing.cursor->path();
        listing.advance(path_);
        if (!listing.filter || listing.filter->accept(*this, entry.filename().string()))
            listing.pending = create(entry.string());
    }
    return listing.pending != nullptr;
}

std::unique_ptr<ZeltFile> ZeltFile::next() {
    // Moving out leaves pending null, which lets the following has_next fetch again.
    return has_next() ? std::move(listing_->pending) : nullptr;
}

void ZeltFile::skip_remaining() {
    started_listing().cursor = {};
}

void ZeltFile::end_list() noexcept {
    listing_.reset();
}

// At most one ending goes: "a/" and "a/." give "a", but "a//" gives "a/". The size limits keep "/"
// and "/." from becoming empty.
std::string zelt_normalize_path(std::string_view path, bool keep_dot) {
    if (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    else if (!keep_dot && path.size() > 2 && path.ends_with("/."))
        path.remove_suffix(2);
    return std::string(path);
}

}  // namespace zelt::io

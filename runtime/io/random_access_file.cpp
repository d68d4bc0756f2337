#include "runtime/io/random_access_file.h"

#include <sys/file.h>

#include <chrono>
#include <utility>

#include "runtime/core/std/files.h"
#include "runtime/core/std/log.h"
#include "runtime/io/file.h"

namespace zelt::io {
namespace {

using nio::channels::LockFailure;

constexpr char kSource[] = "zelt::io::ZeltRandomAccessFile";
constexpr char kClosed[] = "File already closed.";
constexpr char kWriteFailed[] = "Writing data to a file was failed by an error.";

constexpr std::chrono::milliseconds kLockRetryInterval{250};
constexpr std::uint64_t kRefusalsWorthANotice = 13;

}  // namespace

std::unique_ptr<ZeltRandomAccessFile> ZeltRandomAccessFile::create() {
    return _rt::translate_bad_alloc(kSource,
                                    [] { return std::unique_ptr<ZeltRandomAccessFile>(new ZeltRandomAccessFile); });
}

std::unique_ptr<ZeltRandomAccessFile> ZeltRandomAccessFile::create(const std::string& path, const std::string& mode) {
    return open(path, mode, "");
}

std::unique_ptr<ZeltRandomAccessFile> ZeltRandomAccessFile::create(const ZeltFile& file, const std::string& mode) {
    return open(file.get_path(), mode, " (" + file.get_path() + ", " + mode + ")");
}

std::unique_ptr<ZeltRandomAccessFile> ZeltRandomAccessFile::open(const std::string& path, const std::string& mode,
                                                                 const std::string& detail) {
    auto file = create();
    file->stream_ = zelt_fopen(path.c_str(), mode.c_str());
    if (!file->stream_ && errno == EACCES)
        throw _rt::ZeltSecurityException(kSource, "Accessing to a file was denied (" + path + ").");
    if (!file->stream_)
        throw ZeltFileNotFoundException(kSource, "Open a path as a file was failed" + detail + ".");

    const int descriptor = ::fileno(file->stream_);
    if (descriptor < 0)
        throw ZeltIOException(kSource, "Errors in resolving a file descriptor.");
    file->descriptor_ = {descriptor};
    file->channel_ = Channel(file.get());
    return file;
}

ZeltRandomAccessFile::~ZeltRandomAccessFile() {
    if (stream_)
        close_stream();
}

void ZeltRandomAccessFile::close() {
    const std::lock_guard guard(mutex_);
    if (stream_ && !close_stream())
        throw ZeltIOException(kSource, "Closing a file was failed.");
}

std::int64_t ZeltRandomAccessFile::get_file_pointer() {
    const auto guard = enter();
    return tell();
}

std::int64_t ZeltRandomAccessFile::length() {
    const auto guard = enter();
    const std::int64_t position = tell();
    if (::fseeko(stream_, 0, SEEK_END) != 0)
        fail(kSource, "Moving to the end of a file was failed.");
    const std::int64_t end = tell();
    if (::fseeko(stream_, position, SEEK_SET) != 0)
        fail(kSource, "Bring back to a position before this call was failed.");
    return end;
}

void ZeltRandomAccessFile::seek(std::int64_t offset, Whence whence) {
    const auto guard = enter();
    if (::fseeko(stream_, offset, static_cast<int>(whence)) != 0)
        fail(kSource, "Seeking by an offset was failed.");
}

std::size_t ZeltRandomAccessFile::read(MutableByteView buffer) {
    const auto guard = enter();
    if (buffer.empty())
        return 0;
    // An end of file met earlier would hide data that was appended since, and pass an error off as the end.
    std::clearerr(stream_);
    const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), stream_);
    if (count == 0 && !std::feof(stream_))
        fail(kSource, "Reading data from a file was failed by an error.");
    return count;
}

void ZeltRandomAccessFile::write(ByteView bytes) {
    const auto guard = enter();
    if (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, stream_) != 1)
        fail(kSource, kWriteFailed);
}

ZeltRandomAccessFile::Lock* ZeltRandomAccessFile::try_lock(const LockRequest& request) {
    const std::lock_guard guard(mutex_);
    if (!stream_)
        throw ZeltClosedChannelException(kSource, kClosed);
    if (lock_)
        fail(kSource, "Already locked.");
    if (::flock(descriptor_->number, (request.shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
        return &lock_.emplace(*this, request);

    switch (nio::channels::classify_lock_failure(errno)) {
    case LockFailure::kWouldBlock: return nullptr;
    case LockFailure::kClosedChannel:
        throw ZeltClosedChannelException(kSource, "Closed channel was detected in performing file lock.");
    case LockFailure::kInterrupted:
        throw ZeltFileLockInterruptionException(kSource, "Interruption signal was detected in performing file lock.");
    default: throw ZeltIOException(kSource, "An error occurred in performing file lock.");
    }
}

ZeltRandomAccessFile::Lock& ZeltRandomAccessFile::lock(const LockRequest& request) {
    for (std::uint64_t attempt = 1;; ++attempt) {
        if (Lock* granted = try_lock(request))
            return *granted;
        if (attempt == 1)
            zelt_log_info(kSource, "Acquiring a lock to the file was rejected at the first trial.");
        if (attempt == kRefusalsWorthANotice)
            zelt_log_info(kSource, "Acquiring a lock to the file continues to be rejected about few seconds.");
        // A blocking `flock` could not be ended by `close`.
        std::unique_lock guard(mutex_);
        closed_.wait_for(guard, kLockRetryInterval, [this] { return !stream_; });
    }
}

void ZeltRandomAccessFile::unlock() {
    const std::lock_guard guard(mutex_);
    if (!stream_)
        throw ZeltIOException(kSource, "Channel already closed.");
    if (lock_ && std::fflush(stream_) != 0)
        fail(kSource, kWriteFailed);
    release_lock();
}

std::unique_lock<std::mutex> ZeltRandomAccessFile::enter() {
    std::unique_lock guard(mutex_);
    if (!stream_)
        throw ZeltIOException(kSource, kClosed);
    return guard;
}

std::int64_t ZeltRandomAccessFile::tell() {
    const std::int64_t position = ::ftello(stream_);
    if (position < 0)
        fail(kSource, "Getting a current position was failed.");
    return position;
}

void ZeltRandomAccessFile::release_lock() noexcept {
    if (lock_ && ::flock(descriptor_->number, LOCK_UN) == 0)
        lock_.reset();
}

bool ZeltRandomAccessFile::close_stream() noexcept {
    // Closing alone would leave the lock with any child that has inherited the descriptor.
    const bool flushed = !lock_ || std::fflush(stream_) == 0;
    release_lock();
    descriptor_.reset();
    closed_.notify_all();
    return std::fclose(std::exchange(stream_, nullptr)) == 0 && flushed;
}

void ZeltRandomAccessFile::fail(_rt::Origin origin, const char* message) {
    close_stream();
    throw ZeltIOException(origin, message);
}

}  // namespace zelt::io

#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/core/bytes.h"
#include "runtime/io/exception.h"
#include "runtime/io/file_channel.h"

namespace zelt::io {

class ZeltFile;

/// The descriptor of an open file, which keeps owning it.
struct ZeltFileDescriptor {
    int number;
};

/// A buffered open file with one advisory lock over all of it. Any thread may use it. A failure of the stream, and a
/// second lock, close it for good before `ZeltIOException` is thrown.
class ZeltRandomAccessFile {
public:
    using Channel = nio::channels::ZeltFileChannel_;
    using Lock = nio::channels::ZeltFileLock_;
    using LockRequest = nio::channels::LockRequest;

    enum class Whence { kStart = SEEK_SET, kCurrent = SEEK_CUR, kEnd = SEEK_END };

    /// A file that is closed from the start.
    static std::unique_ptr<ZeltRandomAccessFile> create();
    /// `mode` is that of `fopen`. Throws `ZeltSecurityException` when access is denied, else
    /// `ZeltFileNotFoundException`.
    static std::unique_ptr<ZeltRandomAccessFile> create(const std::string& path, const std::string& mode);
    static std::unique_ptr<ZeltRandomAccessFile> create(const ZeltFile& file, const std::string& mode);
    ~ZeltRandomAccessFile();

    /// Unlike the destructor, this reports data that could not be written.
    void close();

    std::int64_t get_file_pointer();
    std::int64_t length();
    void seek(std::int64_t offset, Whence whence = Whence::kStart);
    /// 0 at the end of the file.
    std::size_t read(MutableByteView buffer);
    void write(ByteView bytes);

    /// Null when another holder has the file locked.
    Lock* try_lock(const LockRequest& request = {});
    /// Waits until the lock is granted or another thread closes the file.
    Lock& lock(const LockRequest& request = {});
    /// What was written under the lock reaches the file first.
    void unlock();

    Channel& get_channel() noexcept { return channel_; }
    /// Null while the file is closed.
    const ZeltFileDescriptor* get_fd() const noexcept { return descriptor_ ? &*descriptor_ : nullptr; }

private:
    ZeltRandomAccessFile() = default;

    static std::unique_ptr<ZeltRandomAccessFile> open(const std::string& path, const std::string& mode,
                                                      const std::string& detail);
    std::unique_lock<std::mutex> enter();

    // These expect the mutex to be held and the file to be open.
    std::int64_t tell();
    void release_lock() noexcept;
    bool close_stream() noexcept;
    [[noreturn]] void fail(_rt::Origin origin, const char* message);

    std::mutex mutex_;
    std::condition_variable closed_;
    std::FILE* stream_ = nullptr;
    std::optional<ZeltFileDescriptor> descriptor_;
    Channel channel_;
    std::optional<Lock> lock_;
};

}  // namespace zelt::io

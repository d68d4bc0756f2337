#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace zelt::io {

namespace param {

/// How a segment is opened: exactly one of read-only and read-write, and the other flags of `shm_open`.
class ZeltSharedMemoryObjectCreationParameters {
public:
    void set_read_only(bool value) noexcept { read_only_ = value; }
    void set_read_write(bool value) noexcept { read_write_ = value; }
    void set_create(bool value) noexcept { create_ = value; }
    void set_exclusive(bool value) noexcept { exclusive_ = value; }
    void set_truncate(bool value) noexcept { truncate_ = value; }
    void clear() noexcept { *this = {}; }

    bool is_read_only() const noexcept { return read_only_; }
    bool is_read_write() const noexcept { return read_write_; }
    bool is_create() const noexcept { return create_; }
    bool is_exclusive() const noexcept { return exclusive_; }
    bool is_truncate() const noexcept { return truncate_; }

private:
    bool read_only_ = false;
    bool read_write_ = false;
    bool create_ = false;
    bool exclusive_ = false;
    bool truncate_ = false;
};

}  // namespace param

namespace _shm {

/// A mapping of a named segment. None of these operations may run beside another one on the same object.
class ZeltSharedMemoryObjectSpi {
public:
    ZeltSharedMemoryObjectSpi() = default;
    ZeltSharedMemoryObjectSpi(const ZeltSharedMemoryObjectSpi&) = delete;
    ZeltSharedMemoryObjectSpi& operator=(const ZeltSharedMemoryObjectSpi&) = delete;
    virtual ~ZeltSharedMemoryObjectSpi() = default;

    /// Lets go of the segment, which stays, as the destructor does. A second call does nothing.
    virtual void close() = 0;
    /// Closes, and removes the segment's name. For its last user.
    virtual void destroy() = 0;
    /// Keeps the data that fits, but moves it: not to be called with the lock held.
    virtual void resize(std::size_t size) = 0;

    // Null and 0 while nothing is mapped.
    void* get_address() const noexcept { return address_; }
    std::size_t get_size() const noexcept { return size_; }

protected:
    void set_data(void* address, std::size_t size) noexcept {
        address_ = address;
        size_ = size;
    }

private:
    void* address_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace _shm

/// A record that processes share by name, with a mutex and a condition that serve all their threads; it works with
/// `std::lock_guard`. When a holder of the mutex dies the next one gets it, with the data as the dead one left it.
class ZeltSharedMemoryObject : public _shm::ZeltSharedMemoryObjectSpi {
public:
    static constexpr std::chrono::milliseconds kForever{-1};

    /// Size 0 attaches to the segment at its present size. Only an exclusive open sets up the mutex and the condition;
    /// when the name is taken it throws a `ZeltStdException` that carries EEXIST.
    static std::unique_ptr<ZeltSharedMemoryObject> create(
        const std::string& name, const param::ZeltSharedMemoryObjectCreationParameters& parameters, std::size_t size);

    // These throw `ZeltIllegalStateException` unless the segment is mapped for writing.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    /// The mutex is held before and after, also after a time-out, which is a `ZeltStdException` that carries ETIMEDOUT.
    virtual void wait(std::chrono::milliseconds timeout) = 0;
    virtual void signal() = 0;
    virtual void broadcast() = 0;
};

}  // namespace zelt::io

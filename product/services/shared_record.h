#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "runtime/core/bytes.h"

namespace zelt::io {
class ZeltSharedMemoryObject;
}

namespace _kiv::_rt {

/// A process's place in a service. The default is a process on its own.
struct ProcessRole {
    bool multi_process = false;  ///< Records are kept in shared memory.
    bool primary = false;        ///< It creates the segments; the others are forked from it and join them.
};

/// One kind of shared record: a process-wide object, so that a forked process inherits the segment's name.
struct SharedRecordKind {
    const char* source;
    const char* base_name;

    // Log formats: `%u` is the reference count, `%s` the segment's name or, in `failed`, the exception.
    const char* created = "setup_shared done (%u, initial).";
    const char* joined = "setup_shared done (%u).";
    const char* replaced;  ///< Takes no argument.
    const char* unlinked = "teardown_shared done (%u, unlinked).";
    const char* left = "teardown_shared done (%u).";
    const char* left_by_primary = "teardown_shared notice [might_be_left_over] (%s).";
    const char* failed;

    std::string current_name = {};
};

/// `SharedRecord` without the type of its record.
class SharedRecordStorage {
public:
    SharedRecordStorage(SharedRecordKind& kind, zelt::MutableByteView local_record);
    ~SharedRecordStorage();

    void setup(ProcessRole role, zelt::ByteView initial);
    void teardown();

    void lock();
    void unlock() noexcept;

    // With the lock held.
    void* record() const noexcept { return record_; }
    void wait_for(std::chrono::milliseconds timeout);
    void notify_all() noexcept;

private:
    void setup_shared(bool primary, zelt::ByteView initial);
    bool try_create(zelt::ByteView initial);
    void join(std::unique_ptr<zelt::io::ZeltSharedMemoryObject> segment);
    void teardown_shared();
    void wait_in_segment(std::chrono::milliseconds timeout);

    SharedRecordKind& kind_;
    zelt::MutableByteView local_record_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<zelt::io::ZeltSharedMemoryObject> segment_;
    std::string name_;
    void* record_ = nullptr;
    bool primary_ = false;
    int segment_waiters_ = 0;
};

/// A small record that all processes of a service share, or that a process on its own keeps to itself. The primary
/// process creates the segment, the others count themselves in, and the last to leave unlinks it. `Record` is plain
/// data that begins with that count, `std::uint32_t ref`. Any thread may use it.
template <class Record>
class SharedRecord {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>);
    static_assert(offsetof(Record, ref) == 0 && std::is_same_v<decltype(Record::ref), std::uint32_t>);

public:
    /// The record, locked against other threads and processes; false before `setup` and after `teardown`.
    class [[nodiscard]] Locked {
    public:
        explicit Locked(SharedRecordStorage& storage) : lock_(storage) {}

        explicit operator bool() const noexcept { return storage().record() != nullptr; }
        Record* operator->() const noexcept { return static_cast<Record*>(storage().record()); }
        Record& operator*() const noexcept { return *operator->(); }

        /// Gives the lock up until any process notifies or the time is up. The record may be gone afterwards.
        void wait_for(std::chrono::milliseconds timeout) const { storage().wait_for(timeout); }
        void notify_all() const noexcept { storage().notify_all(); }

    private:
        SharedRecordStorage& storage() const noexcept { return *lock_.mutex(); }

        std::unique_lock<SharedRecordStorage> lock_;
    };

    explicit SharedRecord(SharedRecordKind& kind)
        : storage_(kind, {reinterpret_cast<std::uint8_t*>(&local_), sizeof(Record)}) {}

    /// A process that joins a segment takes the record as it finds it, not `initial`. A segment held from an earlier
    /// call is dropped without being counted out: it was inherited, and the count is the parent's.
    void setup(ProcessRole role, const Record& initial = {}) {
        storage_.setup(role, {reinterpret_cast<const std::uint8_t*>(&initial), sizeof(Record)});
    }
    /// Counts this process out, which the destructor does not. A failure to close or unlink is only logged.
    void teardown() { storage_.teardown(); }

    Locked lock() const { return Locked(storage_); }

private:
    Record local_{};
    mutable SharedRecordStorage storage_;
};

}  // namespace _kiv::_rt

#include "engines/xarn/src/socket_table.h"

#include <sys/shm.h>
#include <sys/stat.h>

#include "runtime/core/scope_exit.h"

namespace xarn {

/// All zeros, as the kernel hands it out, while it is free.
struct SocketTable::Slot {
    std::atomic<int> segment;
    std::atomic<std::uint32_t> references;
};

struct SocketTable::Shared {
    Slot& slot(int handle) noexcept { return reinterpret_cast<Slot*>(this + 1)[handle]; }

    SharedMutex mutex;
    int last_handle = 0;
};

namespace {

struct Segment {
    int id;
    void* memory;
};

/// Orders the last use of an address before its next. The kernel does so too, but ThreadSanitizer cannot see that.
std::atomic<unsigned> address_changes = 0;

void* attach(int segment) {
    void* memory = shmat(segment, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(memory) == -1)
        fail(errno);
    ++address_changes;
    return memory;
}

/// Marked for removal at once, so that it goes with its last user however that ends. Linux still lets others attach.
Segment create_segment(std::size_t size) {
    const int id = checked(shmget(IPC_PRIVATE, size, S_IRUSR | S_IWUSR));
    const zelt::ScopeExit remove([id] { shmctl(id, IPC_RMID, nullptr); });
    return {id, attach(id)};
}

SocketPtr own_mapping(void* memory) {
    return {static_cast<Socket*>(memory), [](Socket* socket) {
                ++address_changes;
                shmdt(socket);
            }};
}

}  // namespace

// The slots follow the header and are left untouched, since nearly all of their pages are never needed.
SocketTable::SocketTable()
    : shared_(*new (create_segment(sizeof(Shared) + (kMaxHandle + 1) * sizeof(Slot)).memory) Shared) {}

SocketTable& SocketTable::get() {
    // Never destroyed: session threads use it until the process is gone.
    static SocketTable& table = *new SocketTable;
    return table;
}

SocketTable::Entry SocketTable::create(const Socket::Home& home) {
    const Segment segment = create_segment(sizeof(Socket));
    const SocketPtr socket = own_mapping(segment.memory);
    new (segment.memory) Socket(home);

    const std::lock_guard process_lock(mutex_);
    const std::lock_guard shared_lock(shared_.mutex);
    // Going round makes it unlikely that a stale handle meets a new socket.
    for (int tried = 0; tried < kMaxHandle; ++tried) {
        const int handle = shared_.last_handle = shared_.last_handle % kMaxHandle + 1;
        if (Slot& slot = shared_.slot(handle); slot.references == 0) {
            mappings_[handle] = {segment.id, socket};
            slot.segment = segment.id;
            slot.references = 1;
            return {handle, socket};
        }
    }
    fail(EMFILE);
}

SocketTable::Slot& SocketTable::slot_in_use(int handle) const {
    if (handle < 1 || handle > kMaxHandle || shared_.slot(handle).references == 0)
        fail(EINVAL);
    return shared_.slot(handle);
}

bool SocketTable::is_current(int handle, const Mapping& mapping) const noexcept {
    return shared_.slot(handle).segment == mapping.segment;
}

SocketPtr SocketTable::find(int handle) {
    const int segment = slot_in_use(handle).segment;
    const std::lock_guard lock(mutex_);
    if (const auto known = mappings_.find(handle); known != mappings_.end() && known->second.segment == segment)
        return known->second.socket;
    return (mappings_[handle] = {segment, own_mapping(attach(segment))}).socket;
}

void SocketTable::add_ref(int handle) {
    const std::lock_guard lock(shared_.mutex);
    ++slot_in_use(handle).references;
}

bool SocketTable::drop_ref(int handle) {
    const std::lock_guard process_lock(mutex_);
    const std::lock_guard shared_lock(shared_.mutex);
    if (--slot_in_use(handle).references != 0)
        return false;
    mappings_.erase(handle);
    return true;
}

void SocketTable::remove(const Entry& entry) {
    const std::lock_guard process_lock(mutex_);
    const auto known = mappings_.find(entry.handle);
    if (known == mappings_.end() || known->second.socket != entry.socket)
        return;
    const std::lock_guard shared_lock(shared_.mutex);
    if (is_current(entry.handle, known->second))
        shared_.slot(entry.handle).references = 0;
    mappings_.erase(known);
}

}  // namespace xarn

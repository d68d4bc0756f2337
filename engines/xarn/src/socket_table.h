#pragma once

#include <map>
#include <mutex>

#include "engines/xarn/src/xarn_socket.h"

namespace xarn {

/// Gives sockets their handles and counts their references, in System V shared memory that a process shares with all
/// that are forked from it. Thread-safe. A handle that is not in use fails with EINVAL.
class SocketTable {
public:
    struct Entry {
        int handle = 0;
        SocketPtr socket;
    };

    static SocketTable& get();

    /// A new socket with one reference.
    Entry create(const Socket::Home& home);
    SocketPtr find(int handle);
    void add_ref(int handle);
    /// True when it was the last reference; the handle is free then.
    bool drop_ref(int handle);
    /// Frees the handle, however many references it has, unless it has gone to another socket.
    void remove(const Entry& entry);

    /// To be held across a fork.
    std::mutex& process_mutex() noexcept { return mutex_; }

private:
    struct Slot;
    struct Shared;

    /// A socket that this process has attached.
    struct Mapping {
        int segment;
        SocketPtr socket;
    };

    SocketTable();
    Slot& slot_in_use(int handle) const;
    bool is_current(int handle, const Mapping& mapping) const noexcept;

    Shared& shared_;
    std::mutex mutex_;
    std::map<int, Mapping> mappings_;
};

}  // namespace xarn

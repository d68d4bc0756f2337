#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "engines/ws/bell.h"
#include "runtime/core/bytes.h"

namespace _kiv::ws {

/// The bytes on their way between a socket's users and its thread, in two bounded queues. Whenever the thread has
/// something new to do, the bell rings.
class Stream {
public:
    /// Bytes in front of a frame's payload, where the library writes the header.
    static constexpr std::size_t kHeadroom = 16;
    static constexpr std::size_t kMaxPayload = 131'072;

    /// Nothing: without limit.
    using Wait = std::optional<std::chrono::microseconds>;

    /// What the users want of the thread.
    struct Demand {
        bool read = false;
        bool write = false;
        bool close = false;  ///< Once there is nothing to write.
        bool stop = false;   ///< At once.
    };

    /// How far the thread has come with the output.
    struct Progress {
        std::uint64_t frames = 0;
        bool drained = false;

        bool operator==(const Progress&) const = default;
    };

    explicit Stream(const Bell& bell) : bell_(bell) {}

    // For the users; these two fail as `send` and `recv` do.
    ssize_t send(zelt::ByteView bytes, Wait wait);
    ssize_t receive(zelt::MutableByteView buffer, Wait wait);
    /// Ends the two calls above, now and later.
    void shut();
    /// Has the thread deliver what is queued and take leave of the peer.
    void close();
    /// False when the thread is still at it.
    bool await_end(std::chrono::milliseconds wait);
    Progress progress() const;
    void stop();

    // For the thread.
    Demand demand() const;
    /// False when it should read no more for now.
    bool deliver(zelt::ByteView bytes);
    /// Exchanges `frame` for the headroom and all that is queued; false when nothing is.
    bool take_frame(zelt::Bytes& frame);
    /// Everything has left, and the peer is being told of the close.
    void set_drained();
    /// No more bytes will pass in either direction.
    void set_ended();

private:
    bool has_output() const noexcept { return outbound_.size() > kHeadroom; }
    bool has_input() const noexcept { return read_offset_ < reading_.size() || !arriving_.empty(); }
    bool has_room_for_input() const noexcept;

    const Bell& bell_;
    mutable std::mutex mutex_;
    std::condition_variable readable_;
    std::condition_variable writable_;

    zelt::Bytes outbound_ = zelt::Bytes(kHeadroom);
    Progress progress_;
    // The thread appends to the one while the users empty the other; then they change places.
    zelt::Bytes arriving_;
    zelt::Bytes reading_;
    std::size_t read_offset_ = 0;

    bool shut_ = false;
    bool closing_ = false;
    bool stopping_ = false;
    bool ended_ = false;
};

}  // namespace _kiv::ws

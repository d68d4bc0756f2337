/*
 * Carries out an application's socket calls against a session thread that may live in another
 * process. Connecting and listening claim the idle socket, store a request in the shared fields,
 * ring the doorbell and sleep until `phase` has moved on. Sending and receiving move bytes through
 * the two rings first and call the session thread afterwards. Waits share one loop, which sleeps
 * on a change counter and notices when the session process is gone. Application threads exclude
 * one another with one lock for senders and one for readers.
 */
#include "engines/xarn/src/xarn_socket.h"

#include <bit>
#include <mutex>

namespace xarn {

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

using StatisticsWords = std::array<std::uint64_t, sizeof(Statistics) / sizeof(std::uint64_t)>;

/// How often a wait checks that the process with the session thread is still there.
constexpr Duration kLivenessCheck = milliseconds(1'000);
/// How long, beyond a few round trips, a close waits for a peer that says nothing.
constexpr Duration kCloseGrace = milliseconds(1'500);
constexpr int kCloseGraceRoundTrips = 4;
constexpr Duration kNoWait{-1};

ssize_t failure(int error) noexcept {
    errno = error;
    return -1;
}

}  // namespace

// Atomics can't be copied as a whole, so the options are loaded one by one; a new option has to be
// added here too. A change made by another thread meanwhile may be copied in part.
void SocketOptions::copy_from(const SocketOptions& other) noexcept {
    mode = other.mode.load();
    pacing = other.pacing.load();
    segment_size = other.segment_size.load();
    send_buffer = other.send_buffer.load();
    receive_buffer = other.receive_buffer.load();
    send_timeout = other.send_timeout.load();
    receive_timeout = other.receive_timeout.load();
}

/// 0 once `ready`, or else an error number. A time-out of zero waits for ever.
template <class Ready>
int Socket::await(ChangeCounter& changes, Duration timeout, Ready ready) {
    // The negative `kNoWait` gives a deadline already past, so `ready` is tried once and then
    // EAGAIN comes back without sleeping.
    const Time deadline = timeout == Duration::zero() ? kNever : Clock::now() + timeout;
    for (;;) {
        // The counter is read before the condition is tested. A change that lands between the test
        // and the wait then makes `seen` stale, and isn't slept through.
        const std::uint32_t seen = changes.current();
        if (ready())
            return 0;
        const Duration left = deadline - Clock::now();
        if (left <= Duration::zero())
            return EAGAIN;
        // A long wait is cut into slices of at most a second, so that the check below gets its
        // turn even when nothing is ever notified.
        if (!changes.wait(seen, std::min(left, kLivenessCheck)))
            return EINTR;
        // The process is looked for only if the counter stood still; after a change, `ready` is
        // tested again first, so what the process did last still counts.
        if (changes.current() == seen && !process_exists(home.process))
            return ECONNRESET;
    }
}

void Socket::call_session_thread() noexcept {
    // Only the caller that turns the flag from false to true rings. Further calls find it set and
    // leave the doorbell alone until it has been cleared.
    if (!wants_attention.exchange(true))
        home.doorbell.ring();
}

bool Socket::claim() {
    // Of several threads that try at once, the exchange lets one through; the others find the
    // phase no longer idle.
    Phase idle = Phase::kIdle;
    return phase.compare_exchange_strong(idle, Phase::kClaimed);
}

void Socket::connect(const Address& address) {
    if (home.mode != InstanceMode::kClient)
        fail(EOPNOTSUPP);
    const bool first_call = claim();
    if (first_call) {
        // The address must be written before the phase is stored, as the phase tells the session
        // thread that the request can be read.
        names.peer = address;
        phase = Phase::kConnectRequested;
        call_session_thread();
    }
    const int outcome =
        await(writable, options.send_timeout, [this] { return was_connected() || phase == Phase::kFailed; });
    // Running out of time leaves the request standing. A later call can't claim the socket, so it
    // waits for the same attempt and reports EALREADY instead of EINPROGRESS.
    if (outcome == EAGAIN || outcome == EINTR)
        fail(first_call ? EINPROGRESS : EALREADY);
    // A connection that was made and has already ended still counts as a success here; the next
    // send or receive tells of the end.
    if (!was_connected())
        fail(outcome != 0 ? outcome : error.load());
}

void Socket::listen(std::uint16_t port) {
    if (home.mode != InstanceMode::kServer)
        fail(EOPNOTSUPP);
    if (!claim())
        fail(EINVAL);
    names.local.any.sa_family = AF_INET;
    // Port 0 stands for the instance's own UDP port.
    names.local = names.local.with_port(port != 0 ? port : home.udp_port);
    phase = Phase::kListenRequested;
    call_session_thread();
    // The empty time-out is zero and so waits without limit, and an interrupted wait is resumed.
    // Only a new phase or the death of the session process ends the loop.
    while (await(writable, {}, [this] { return phase != Phase::kListenRequested; }) == EINTR)
        continue;
    // When the process died there may be no error stored, hence the fallback to ECONNRESET.
    if (phase != Phase::kListening)
        fail(error != 0 ? error.load() : ECONNRESET);
}

int Socket::accept() {
    std::array<std::uint8_t, sizeof(std::uint16_t)> handle{};
    const int outcome = await(readable, options.receive_timeout, [&] {
        if (phase != Phase::kListening || shut)
            fail(EINVAL);
        // The lock is taken anew for each try and given back before the sleep, so a waiting thread
        // doesn't shut out other readers.
        const std::lock_guard lock(readers_);
        return incoming.take(handle) != 0;
    });
    if (outcome != 0)
        fail(outcome);
    return std::bit_cast<std::uint16_t>(handle);
}

ssize_t Socket::send(zelt::ByteView bytes, bool may_wait) {
    if (!was_connected())
        fail(ENOTCONN);
    std::size_t count = 0;
    const int outcome = await(writable, may_wait ? options.send_timeout.load() : kNoWait, [&] {
        const std::lock_guard lock(senders_);
        if (shut || phase == Phase::kEnded)
            fail(EPIPE);
        const std::uint64_t limit = send_limit();
        // With a limit of 100, 250 bytes written and 180 delivered, 70 are under way and 30 fit.
        // If the limit is then lowered to 50, the inner minimum caps the 70 at 50, so the room is
        // 0 rather than a wrapped, huge number.
        const std::uint64_t room = limit - std::min(outgoing.total_written() - delivered, limit);
        count = outgoing.put(bytes.first(std::min<std::uint64_t>(bytes.size(), room)));
        // Part of the bytes is enough to return, and the caller learns how many went in. An empty
        // send succeeds at once with 0.
        return count > 0 || bytes.empty();
    });
    if (outcome != 0)
        return failure(outcome == ECONNRESET ? EPIPE : outcome);
    call_session_thread();
    return static_cast<ssize_t>(count);
}

ssize_t Socket::receive(zelt::MutableByteView buffer, bool may_wait) {
    if (!was_connected())
        fail(ENOTCONN);
    std::size_t count = 0;
    const int outcome = await(readable, may_wait ? options.receive_timeout.load() : kNoWait, [&] {
        const std::lock_guard lock(readers_);
        // Read before the ring is emptied. The other way round, bytes that arrive just before the
        // flag is set could be missed and the stream taken for finished.
        const bool ended = input_ended;
        count = incoming.take(buffer);
        if (count > 0 || buffer.empty() || shut)
            return true;
        // An error is reported once the ring has nothing more to give, so data received before the
        // break still reaches the application.
        if (ended && input_error != 0)
            fail(input_error);
        return ended;
    });
    if (outcome != 0)
        return failure(outcome);
    // Only a ring that was filling up can have held more data, or the peer's window, back.
    if (count + incoming.size() >= std::min<std::uint64_t>(receive_limit(), SharedRing::kCapacity) / 4)
        call_session_thread();
    return static_cast<ssize_t>(count);
}

void Socket::shutdown() noexcept {
    // The flag goes first, so that the waiters woken below find it when they test their condition
    // again.
    shut = true;
    readable.notify();
    writable.notify();
    call_session_thread();
}

void Socket::release() noexcept {
    // Set before the doorbell rings inside `shutdown`, so that the session thread finds both flags
    // when it looks.
    released = true;
    shutdown();
}

// The session thread dies with its process, which may well end right after the close. A peer that goes on talking
// but takes nothing, as when only our datagrams are lost, is waited for no longer than a send would wait for it;
// without a send time-out, the connection's own limit ends the wait.
bool Socket::await_delivery() {
    const Duration patience = options.send_timeout;
    std::uint64_t taken = delivered;
    Time taken_at = Clock::now();
    for (;;) {
        const Statistics before = statistics();
        const Time now = Clock::now();
        // Progress restarts the clock: the send time-out limits the time since the peer last took
        // something, not the whole close.
        if (const std::uint64_t taken_now = delivered; taken_now != taken) {
            taken = taken_now;
            taken_at = now;
        }
        // With a round trip of 100 ms, the grace is 1,500 + 4 × 100 = 1,900 ms. A send time-out
        // with less than that left shortens it.
        Duration grace = kCloseGrace + kCloseGraceRoundTrips * microseconds(before.rtt);
        if (patience != Duration::zero()) {
            const Duration left = taken_at + patience - now;
            if (left <= Duration::zero())
                return delivered == outgoing.total_written();
            grace = std::min(grace, left);
        }
        const int outcome =
            await(writable, grace, [this] { return phase != Phase::kConnected && phase != Phase::kListening; });
        if (outcome == 0 && error == 0)
            return true;
        // An interrupted wait goes round again, as does one that ran out while packets still came
        // in. Otherwise the answer is whether the whole of `outgoing` was delivered.
        if (outcome != EINTR && (outcome != EAGAIN || statistics().packets_received == before.packets_received))
            return delivered == outgoing.total_written();
    }
}

void Socket::publish(const Statistics& statistics) noexcept {
    // The cast compiles only while the sizes match, so `Statistics` must stay trivially copyable
    // and a multiple of eight bytes.
    const auto words = std::bit_cast<StatisticsWords>(statistics);
    for (std::size_t i = 0; i < words.size(); ++i)
        statistics_[i].store(words[i], std::memory_order_relaxed);
}

// Single words are read whole, but the set as such may mix two publishings, which is enough for
// figures that are only informative.
Statistics Socket::statistics() const noexcept {
    StatisticsWords words;
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = statistics_[i].load(std::memory_order_relaxed);
    return std::bit_cast<Statistics>(words);
}

}  // namespace xarn

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "auth/handlers/session_key_pair.h"
#include "runtime/core/bytes.h"
#include "runtime/core/descriptor.h"

namespace _kiv::security {

/// Session key pairs made ahead of need by a child process at the idle priority, so that a burst of logins finds them
/// ready and a live session loses as little as can be to them. The child keeps up to `capacity` pairs waiting in a
/// socket, and each pair leaves it once, to whichever process takes it first: processes forked after the construction
/// take theirs through their own copy. The constructing process owns the child; destroying the object there kills it at
/// once, whatever it is computing.
///
/// The idle priority alone does not keep the child off a session's cores: a scheduler may still give it a whole tick
/// before a session thread that it had preempted. So while the owner says that sessions run, the child makes pairs only
/// to keep half of them ready.
class KivsSpareKeyPairs {
public:
    /// Runs in the child: the server's signature over a pair's public half, or nothing when it cannot sign.
    using Signer = std::function<zelt::Bytes(zelt::ByteView public_key)>;

    /// Each pair is signed with `sign` as it is made, at the same priority, when there is one. Throws
    /// `ZeltStdException` when the child cannot be started.
    KivsSpareKeyPairs(std::size_t capacity, std::uint32_t key_bits, Signer sign = {});
    KivsSpareKeyPairs(const KivsSpareKeyPairs&) = delete;
    KivsSpareKeyPairs& operator=(const KivsSpareKeyPairs&) = delete;
    ~KivsSpareKeyPairs();

    /// A pair that no other caller gets, or a null pair when none is ready within `patience`.
    KivsSessionKeyPair take(std::chrono::milliseconds patience = {});
    /// For a forked process that takes no more: closes its copies of the socket and of the handle on the child, so that
    /// nothing that it runs later can take the pairs of others, or signal the child through it.
    void leave() noexcept;
    /// For the owner: whether sessions are under way. Only a change is passed on.
    void set_busy(bool busy);

    pid_t generator() const noexcept { return generator_; }

private:
    [[noreturn]] static void generate(int socket, std::size_t capacity, std::uint32_t key_bits,
                                      const Signer& sign) noexcept;

    pid_t owner_;
    pid_t generator_ = -1;
    zelt::Descriptor generator_handle_;
    zelt::Descriptor socket_;
    bool busy_ = false;
};

}  // namespace _kiv::security

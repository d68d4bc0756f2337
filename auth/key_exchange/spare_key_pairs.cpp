#include "auth/key_exchange/spare_key_pairs.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Debian 12's C library declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstdlib>

#include "crypto/key/key_factory.h"
#include "crypto/key/key_pair.h"
#include "runtime/core/secret.h"

namespace _kiv::security {
namespace {

using zelt::SecretBytes;
using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;
using zelt::security::key::kRsaAlgorithm;
using zelt::security::key::ZeltKeyFactory;
using zelt::security::key::ZeltKeyPair;
using zelt::security::key::ZeltKeyPairGenerator;

constexpr char kSource[] = "_kiv::security::KivsSpareKeyPairs";

// A record is the private key's PKCS #8 and the public key's SubjectPublicKeyInfo, each after its length in two bytes,
// big-endian, and then the signature, if any. A sequenced-packet socket hands each record whole to one reader.
constexpr std::size_t kLargestRecord = 8 << 10;
/// What a taker sends back, so that the generator knows there is room for one more.
constexpr std::uint8_t kTaken = 1;
/// What the owner sends when sessions have begun to run, and when none runs any longer.
constexpr std::uint8_t kBusy = 2;
constexpr std::uint8_t kQuiet = 3;

/// The generator's account of the pairs in the socket and of the sessions.
struct Pool {
    std::size_t capacity;
    std::size_t waiting = 0;
    bool busy = false;

    void note(std::uint8_t byte) noexcept {
        if (byte == kTaken && waiting > 0)
            --waiting;
        else if (byte == kBusy || byte == kQuiet)
            busy = byte == kBusy;
    }
    /// Half of them keep a burst of logins going; a pair takes a core for tens of milliseconds.
    bool wants_more() const noexcept { return waiting < (busy ? (capacity + 1) / 2 : capacity); }
};

void append_field(SecretBytes& record, zelt::ByteView field) {
    record.push_back(static_cast<std::uint8_t>(field.size() >> 8));
    record.push_back(static_cast<std::uint8_t>(field.size()));
    record.insert(record.end(), field.begin(), field.end());
}

/// The next field of `record`, which it leaves behind.
zelt::ByteView take_field(zelt::ByteView& record) {
    const std::size_t size = record.size() < 2 ? record.size() : (std::size_t{record[0]} << 8 | record[1]);
    if (record.size() < 2 || size > record.size() - 2)
        throw ZeltIllegalStateException(kSource, "Internal error.");
    const zelt::ByteView field = record.subspan(2, size);
    record = record.subspan(2 + size);
    return field;
}

SecretBytes record_of(const ZeltKeyPair& pair, zelt::ByteView signature) {
    SecretBytes record;
    append_field(record, pair.get_private().get_encoded());
    append_field(record, pair.get_public().get_encoded());
    record.insert(record.end(), signature.begin(), signature.end());
    return record;
}

KivsSessionKeyPair pair_of(zelt::ByteView record) {
    const ZeltKeyFactory factory(kRsaAlgorithm);
    using zelt::security::spec::ZeltPKCS8EncodedKeySpec;
    using zelt::security::spec::ZeltX509EncodedKeySpec;
    const auto secret = factory.generate_private(ZeltPKCS8EncodedKeySpec(take_field(record)));
    const auto open = factory.generate_public(ZeltX509EncodedKeySpec(take_field(record)));
    return {std::make_unique<ZeltKeyPair>(*open, *secret), zelt::copy_of(record)};
}

/// A pair goes out unsigned rather than not at all: its taker can sign it.
zelt::Bytes signature_of(const ZeltKeyPair& pair, const KivsSpareKeyPairs::Signer& sign) {
    try {
        return sign ? sign(pair.get_public().get_encoded()) : zelt::Bytes();
    } catch (...) {
        return {};
    }
}

}  // namespace

KivsSpareKeyPairs::KivsSpareKeyPairs(std::size_t capacity, std::uint32_t key_bits, Signer sign) : owner_(getpid()) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw ZeltStdException(kSource, ErrorCode{});
    socket_.reset(ends[0]);
    zelt::Descriptor generator_end(ends[1]);
    // Checked here, so that a bad size fails in the caller and not silently in the child.
    ZeltKeyPairGenerator(kRsaAlgorithm).initialize(key_bits);

    generator_ = fork();
    if (generator_ < 0)
        throw ZeltStdException(kSource, ErrorCode{});
    if (generator_ == 0) {
        socket_.reset();
        generate(generator_end.get(), capacity, key_bits, sign);
    }
    generator_handle_.reset(pidfd_open(generator_, 0));
    if (!generator_handle_) {
        const ErrorCode error;
        kill(generator_, SIGKILL);
        waitpid(generator_, nullptr, 0);
        throw ZeltStdException(kSource, error);
    }
}

KivsSpareKeyPairs::~KivsSpareKeyPairs() {
    // A forked copy leaves the generator to its owner.
    if (getpid() != owner_)
        return;
    pidfd_send_signal(generator_handle_.get(), SIGKILL, nullptr, 0);
    siginfo_t ended{};
    waitid(P_PIDFD, generator_handle_.get(), &ended, WEXITED);
}

KivsSessionKeyPair KivsSpareKeyPairs::take(std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + patience;
    SecretBytes record(kLargestRecord);
    for (;;) {
        // Another process may take the pair between the poll and the receive; then this one waits on.
        const ssize_t length = recv(socket_.get(), record.data(), record.size(), MSG_DONTWAIT);
        if (length > 0) {
            send(socket_.get(), &kTaken, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            return pair_of(zelt::ByteView(record).first(static_cast<std::size_t>(length)));
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (length == 0 || (errno != EAGAIN && errno != EINTR) || left <= left.zero())
            return {};
        pollfd ready{.fd = socket_.get(), .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return {};
    }
}

void KivsSpareKeyPairs::leave() noexcept {
    socket_.reset();
    generator_handle_.reset();
}

void KivsSpareKeyPairs::set_busy(bool busy) {
    if (busy == busy_)
        return;
    // A note that finds no room is sent at the next call.
    const std::uint8_t note = busy ? kBusy : kQuiet;
    if (send(socket_.get(), &note, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1)
        busy_ = busy;
}

void KivsSpareKeyPairs::generate(int socket, std::size_t capacity, std::uint32_t key_bits,
                                 const Signer& sign) noexcept {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Forked where the owner may block the signals that it waits for, which are to end the generator as they would any
    // process.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
    try {
        ZeltKeyPairGenerator generator(kRsaAlgorithm);
        generator.initialize(key_bits);
        Pool pool{.capacity = capacity};
        std::uint8_t note = 0;
        for (;;) {
            // Without blocking, so that the generator notices every note sent while it computed.
            while (recv(socket, &note, 1, MSG_DONTWAIT) == 1)
                pool.note(note);
            if (pool.wants_more()) {
                const auto pair = generator.generate_key_pair();
                const SecretBytes record = record_of(*pair, signature_of(*pair, sign));
                if (send(socket, record.data(), record.size(), MSG_NOSIGNAL) < 0)
                    break;
                ++pool.waiting;
            } else if (const ssize_t got = recv(socket, &note, 1, 0); got == 1) {
                pool.note(note);
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
    } catch (...) {
        // The takers make their own pairs from now on.
    }
    _exit(EXIT_SUCCESS);
}

}  // namespace _kiv::security

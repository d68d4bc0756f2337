#include "runtime/core/thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <system_error>

#include "runtime/core/exception.h"

namespace zelt::_rt {
namespace {

constexpr char kImplSource[] = "zelt::_rt::_thread::ZeltThreadImpl";
constexpr char kPseudoSource[] = "zelt::_rt::_thread::ZeltPseudoThread";

thread_local ZeltThread* current_thread = nullptr;

}  // namespace

namespace _thread {

namespace posix {

class ZeltPosixThreadImpl final : public ZeltThreadImpl {
    void record_native_id() override { set_id(pthread_self()); }
};

}  // namespace posix

/// Stands for a thread that the runtime did not start.
class ZeltPseudoThread final : public ZeltThread {
public:
    ZeltPseudoThread() : ZeltThread(nullptr, nullptr, {}) {}

    void start() override { throw ZeltRuntimeException(kPseudoSource); }
    void join() override { throw ZeltRuntimeException(kPseudoSource); }
};

/// The native threads that `ZeltThread::reserve` has made ahead. It is never destroyed, since its threads may still
/// wait when the static objects go.
class Reserve {
public:
    static Reserve& instance() {
        static Reserve* const kInstance = [] {
            auto* reserve = new Reserve;
            // A child of `fork` must not inherit the mutex held by a thread that it does not have.
            pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                           [] { instance().mutex_.unlock(); });
            return reserve;
        }();
        return *kInstance;
    }

    /// Makes one thread, which makes the next before it waits, until there are `count`. They take no signal while
    /// they wait, and run their thread objects with the mask given. Where the system has no thread to give, the starts
    /// try for themselves, and report it.
    void make(std::size_t count, const sigset_t& mask);
    /// Hands `impl` to a waiting thread, which becomes its `native`; false when none waits.
    bool take(ZeltThreadImpl& impl, std::thread& native);

private:
    /// One waiting thread. All but `taken` are guarded by the reserve's mutex.
    struct Slot {
        std::condition_variable taken;
        ZeltThreadImpl* impl = nullptr;
        std::thread native;
    };

    /// Long beyond any login, and short beside a process that lives on without the threads that it reserved.
    static constexpr std::chrono::minutes kPatience{1};
    /// Two runs' worth. A process whose logins fail one after another would otherwise pile up threads that nobody
    /// takes, a minute each.
    static constexpr std::size_t kMostWaiting = 16;

    /// With the mutex held: makes the next of `count` threads that the reserve has promised.
    void make_next(std::size_t count, const sigset_t& mask);
    void wait(const std::shared_ptr<Slot>& slot, std::size_t to_make, const sigset_t& mask);
    void forget_if_forked();

    std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> waiting_;
    /// Threads that the chains under way have yet to make.
    std::size_t promised_ = 0;
    pid_t owner_ = 0;
};

void Reserve::make(std::size_t count, const sigset_t& mask) {
    const std::lock_guard lock(mutex_);
    forget_if_forked();
    // Counted against the cap now, not as each thread comes, so that a start taking one up meanwhile does not make
    // room for more than were asked for.
    const std::size_t outstanding = waiting_.size() + promised_;
    count = std::min(count, outstanding < kMostWaiting ? kMostWaiting - outstanding : 0);
    promised_ += count;
    make_next(count, mask);
}

void Reserve::make_next(std::size_t count, const sigset_t& mask) {
    if (count == 0)
        return;
    --promised_;
    auto slot = std::make_shared<Slot>();
    // A signal for the process must not go to a thread that nobody runs yet: the one meant to notice it would not.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        slot->native = std::thread([this, slot, count, mask] { wait(slot, count - 1, mask); });
        waiting_.push_back(std::move(slot));
    } catch (const std::system_error&) {
        // The starts make their own.
        promised_ -= count - 1;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool Reserve::take(ZeltThreadImpl& impl, std::thread& native) {
    std::shared_ptr<Slot> slot;
    {
        const std::lock_guard lock(mutex_);
        if (waiting_.empty() || owner_ != getpid())
            return false;
        slot = std::move(waiting_.back());
        waiting_.pop_back();
        slot->impl = &impl;
        native = std::move(slot->native);
    }
    slot->taken.notify_one();
    return true;
}

void Reserve::wait(const std::shared_ptr<Slot>& slot, std::size_t to_make, const sigset_t& mask) {
    std::unique_lock lock(mutex_);
    make_next(to_make, mask);
    if (!slot->taken.wait_for(lock, kPatience, [&] { return slot->impl != nullptr; })) {
        // Still waiting, or a start would have taken it under the mutex.
        std::erase(waiting_, slot);
        slot->native.detach();
        return;
    }
    lock.unlock();
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    slot->impl->enter();
}

/// With the mutex held. A child of `fork` has none of the threads, and must not destroy their handles either.
void Reserve::forget_if_forked() {
    if (owner_ == getpid())
        return;
    if (!waiting_.empty())
        new std::vector(std::move(waiting_));  // NOLINT(cppcoreguidelines-owning-memory): left to the end
    waiting_.clear();
    promised_ = 0;
    owner_ = getpid();
}

void ZeltThreadImpl::start(ZeltThread& thread) {
    thread_ = &thread;
    creator_ = &zelt_current_thread();
    try {
        if (!Reserve::instance().take(*this, native_))
            native_ = std::thread([this] { enter(); });
    } catch (const std::system_error& failure) {
        throw ZeltStdException(kImplSource, ErrorCode{failure.code().value()});
    }
}

void ZeltThreadImpl::enter() {
    current_thread = thread_;
    record_native_id();
    thread_->run();
    current_thread = nullptr;
}

void ZeltThreadImpl::join() {
    if (native_.joinable())
        native_.join();
}

void* ZeltThreadImpl::get_object() const {
    if (!object_)
        throw ZeltIllegalStateException(kImplSource);
    return object_.get();
}

}  // namespace _thread

void ZeltThreadGroup::add(ZeltThread& thread) {
    const std::scoped_lock lock(mutex_);
    if (std::ranges::find(threads_, &thread) == threads_.end())
        threads_.push_back(&thread);
}

void ZeltThreadGroup::remove(const ZeltThread& thread) {
    const std::scoped_lock lock(mutex_);
    std::erase(threads_, &thread);
}

bool ZeltThreadGroup::contains(const ZeltThread& thread) const {
    const std::scoped_lock lock(mutex_);
    return std::ranges::find(threads_, &thread) != threads_.end();
}

std::unique_ptr<ZeltThread> ZeltThread::create(ZeltRunnable& target, std::string name) {
    return std::unique_ptr<ZeltThread>(new ZeltThread(nullptr, &target, std::move(name)));
}

std::unique_ptr<ZeltThread> ZeltThread::create(ZeltThreadGroup& group, ZeltRunnable& target, std::string name) {
    return std::unique_ptr<ZeltThread>(new ZeltThread(&group, &target, std::move(name)));
}

void ZeltThread::reserve(std::size_t count) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    _thread::Reserve::instance().make(count, mask);
}

ZeltThread::ZeltThread(ZeltThreadGroup* group, ZeltRunnable* target, std::string name)
    : name_(std::move(name)),
      target_(target),
      group_(group),
      impl_(std::make_unique<_thread::posix::ZeltPosixThreadImpl>()) {
    if (group_)
        group_->add(*this);
}

ZeltThread::~ZeltThread() {
    if (group_)
        group_->remove(*this);
}

void ZeltThread::start() {
    impl_->start(*this);
}

void ZeltThread::join() {
    impl_->join();
}

void ZeltThread::run() {
    if (target_)
        target_->run();
}

ZeltThread& zelt_current_thread() {
    // The object outlives the thread's other thread-local and static objects, whose destructors may still ask for it.
    if (!current_thread) {
        static const pthread_key_t kOwner = [] {
            pthread_key_t key{};
            pthread_key_create(&key, [](void* thread) { delete static_cast<ZeltThread*>(thread); });
            return key;
        }();
        current_thread = new _thread::ZeltPseudoThread;
        pthread_setspecific(kOwner, current_thread);
    }
    return *current_thread;
}

}  // namespace zelt::_rt

#include "runtime/core/thread.h"

#include <pthread.h>

#include <algorithm>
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

void ZeltThreadImpl::start(ZeltThread& thread) {
    thread_ = &thread;
    creator_ = &zelt_current_thread();
    try {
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

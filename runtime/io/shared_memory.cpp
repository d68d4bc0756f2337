#include "runtime/io/shared_memory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "runtime/core/descriptor.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/io/exception.h"

namespace zelt::io {
namespace _shm::posix {
namespace {

using Parameters = param::ZeltSharedMemoryObjectCreationParameters;

constexpr char kSource[] = "zelt::io::_shm::posix::ZeltPosixSharedMemoryObject";
constexpr mode_t kSegmentMode = 0664;

/// The start of every segment. The user's data follows at once.
struct ControlBlock {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
};

void check(_rt::Origin origin, int error) {
    if (error != 0)
        throw _rt::ZeltStdException(origin, _rt::ErrorCode{error});
}

Descriptor open_segment(const std::string& name, const Parameters& parameters) {
    if (parameters.is_read_only() == parameters.is_read_write())
        _rt::throw_internal_error<_rt::ZeltIllegalArgumentException>(kSource);

    const int flags = (parameters.is_read_only() ? O_RDONLY : O_RDWR) | (parameters.is_create() ? O_CREAT : 0) |
                      (parameters.is_exclusive() ? O_EXCL : 0) | (parameters.is_truncate() ? O_TRUNC : 0);
    Descriptor descriptor(::shm_open(name.c_str(), flags, kSegmentMode));
    if (descriptor)
        return descriptor;
    if (parameters.is_exclusive() && errno == EEXIST)
        throw _rt::ZeltStdException(kSource, _rt::ErrorCode{EEXIST});
    _rt::throw_internal_error<_rt::ZeltStdException>(kSource);
}

std::timespec deadline_after(std::chrono::milliseconds timeout) {
    const std::chrono::nanoseconds deadline = (std::chrono::system_clock::now() + timeout).time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(deadline);
    return {seconds.count(), (deadline - seconds).count()};
}

class ZeltPosixSharedMemoryObject final : public ZeltSharedMemoryObject {
public:
    ZeltPosixSharedMemoryObject(const std::string& name, const Parameters& parameters)
        : name_(name), writable_(parameters.is_read_write()), descriptor_(open_segment(name, parameters)) {}
    ~ZeltPosixSharedMemoryObject() override { unmap(); }

    static std::unique_ptr<ZeltSharedMemoryObject> open(const std::string& name, const Parameters& parameters,
                                                        std::size_t size) {
        auto object = std::make_unique<ZeltPosixSharedMemoryObject>(name, parameters);
        if (parameters.is_exclusive()) {
            // Nobody could use, or replace, a segment that was made but not set up.
            ScopeExit discard([&] {
                if (parameters.is_create())
                    ::shm_unlink(name.c_str());
            });
            object->map_sized(size);
            object->init_sync();
            discard.dismiss();
        } else if (size != 0) {
            object->map_sized(size);
        } else if (const std::size_t length = object->segment_length(); length != 0) {
            object->map_existing(length);
        }
        return object;
    }

    void close() override {
        unmap();
        if (!descriptor_.close())
            throw ZeltIOException(kSource);
    }

    void destroy() override {
        if (control_ && writable_) {
            pthread_cond_destroy(&control_->condition);
            pthread_mutex_destroy(&control_->mutex);
        }
        close();
        if (::shm_unlink(name_.c_str()) != 0)
            throw ZeltIOException(kSource);
        name_.clear();
    }

    void resize(std::size_t size) override { map_sized(size); }

    void lock() override { check_acquired(pthread_mutex_lock(&control().mutex)); }
    void unlock() override { check(kSource, pthread_mutex_unlock(&control().mutex)); }
    void signal() override { check(kSource, pthread_cond_signal(&control().condition)); }
    void broadcast() override { check(kSource, pthread_cond_broadcast(&control().condition)); }

    void wait(std::chrono::milliseconds timeout) override {
        auto& [mutex, condition] = control();
        if (timeout == kForever)
            return check_acquired(pthread_cond_wait(&condition, &mutex));
        const std::timespec deadline = deadline_after(timeout);
        check_acquired(pthread_cond_timedwait(&condition, &mutex, &deadline));
    }

private:
    ControlBlock& control() const {
        if (!control_ || !writable_)
            _rt::throw_internal_error(kSource);
        return *control_;
    }

    /// A mutex taken over from a dead owner is held, but lost to every process unless it is declared consistent.
    void check_acquired(int result) {
        if (result != EOWNERDEAD)
            return check(kSource, result);
        zelt_log_info(kSource,
                      "An unexpected dead of an owner holding a process shared mutex of %s is detected. "
                      "Trying to make the recovery for the mutex ...",
                      name_.c_str());
        check(kSource, pthread_mutex_consistent(&control_->mutex));
        zelt_log_info(kSource, "The recovery is done.");
    }

    std::size_t segment_length() const {
        struct stat status {};
        if (::fstat(descriptor_.get(), &status) != 0)
            throw ZeltIOException(kSource);
        return static_cast<std::size_t>(status.st_size);
    }

    void map_sized(std::size_t size) {
        unmap();
        const std::size_t length = sizeof(ControlBlock) + size;
        if (::ftruncate(descriptor_.get(), static_cast<off_t>(length)) != 0)
            throw ZeltIOException(kSource);
        map_existing(length);
    }

    void map_existing(std::size_t length) {
        if (length < sizeof(ControlBlock))
            throw ZeltIOException(kSource);
        const int protection = writable_ ? PROT_READ | PROT_WRITE : PROT_READ;
        void* base = ::mmap(nullptr, length, protection, MAP_SHARED, descriptor_.get(), 0);
        if (base == MAP_FAILED)
            throw ZeltIOException(kSource);
        control_ = static_cast<ControlBlock*>(base);
        set_data(control_ + 1, length - sizeof(ControlBlock));
    }

    void unmap() noexcept {
        if (control_)
            ::munmap(control_, sizeof(ControlBlock) + get_size());
        control_ = nullptr;
        set_data(nullptr, 0);
    }

    void init_sync() {
        pthread_mutexattr_t for_mutex;
        check(kSource, pthread_mutexattr_init(&for_mutex));
        const ScopeExit release_for_mutex([&] { pthread_mutexattr_destroy(&for_mutex); });
        check(kSource, pthread_mutexattr_setpshared(&for_mutex, PTHREAD_PROCESS_SHARED));
        check(kSource, pthread_mutexattr_setrobust(&for_mutex, PTHREAD_MUTEX_ROBUST));
        check(kSource, pthread_mutex_init(&control().mutex, &for_mutex));

        pthread_condattr_t for_condition;
        check(kSource, pthread_condattr_init(&for_condition));
        const ScopeExit release_for_condition([&] { pthread_condattr_destroy(&for_condition); });
        check(kSource, pthread_condattr_setpshared(&for_condition, PTHREAD_PROCESS_SHARED));
        check(kSource, pthread_cond_init(&control().condition, &for_condition));
    }

    std::string name_;
    bool writable_;
    Descriptor descriptor_;
    ControlBlock* control_ = nullptr;
};

}  // namespace
}  // namespace _shm::posix

std::unique_ptr<ZeltSharedMemoryObject> ZeltSharedMemoryObject::create(
    const std::string& name, const param::ZeltSharedMemoryObjectCreationParameters& parameters, std::size_t size) {
    return _rt::translate_bad_alloc("zelt::io::ZeltSharedMemoryObject", [&] {
        return _shm::posix::ZeltPosixSharedMemoryObject::open(name, parameters, size);
    });
}

}  // namespace zelt::io

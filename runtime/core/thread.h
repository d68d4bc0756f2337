#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelt::_rt {

class ZeltThread;

class ZeltRunnable {
public:
    virtual ~ZeltRunnable() = default;
    /// An exception that leaves this on a thread of its own ends the process.
    virtual void run() = 0;
};

/// A named set of threads. It owns neither them nor its parent, and outlives its threads.
class ZeltThreadGroup {
public:
    explicit ZeltThreadGroup(std::string name, ZeltThreadGroup* parent = nullptr)
        : name_(std::move(name)), parent_(parent) {}

    const std::string& get_name() const noexcept { return name_; }
    ZeltThreadGroup* get_parent() const noexcept { return parent_; }
    void clear_parent() noexcept { parent_ = nullptr; }

    void add(ZeltThread& thread);
    void remove(const ZeltThread& thread);
    bool contains(const ZeltThread& thread) const;

private:
    std::string name_;
    ZeltThreadGroup* parent_;
    mutable std::mutex mutex_;
    std::vector<ZeltThread*> threads_;
};

namespace _thread {

class Reserve;

/// The platform's side of a thread object.
class ZeltThreadImpl {
public:
    virtual ~ZeltThreadImpl() = default;

    void start(ZeltThread& thread);
    void join();

    std::uint64_t get_id() const noexcept { return id_; }
    /// The thread that called `start`, which may have ended since.
    ZeltThread* get_creator_thread() const noexcept { return creator_; }
    ZeltThread* get_thread_object() const noexcept { return thread_; }

    // Anything that the owner wants to live as long as the thread object.
    void set_object(std::shared_ptr<void> object) noexcept { object_ = std::move(object); }
    bool has_object() const noexcept { return object_ != nullptr; }
    void* get_object_raw() const noexcept { return object_.get(); }
    void* get_object() const;

protected:
    virtual void record_native_id() = 0;
    void set_id(std::uint64_t id) noexcept { id_ = id; }

private:
    friend class Reserve;

    void enter();

    std::atomic<std::uint64_t> id_ = 0;
    ZeltThread* thread_ = nullptr;
    ZeltThread* creator_ = nullptr;
    std::shared_ptr<void> object_;
    std::thread native_;
};

}  // namespace _thread

/// Runs a target, which it does not own, on a native thread. It is started once, and a started thread must be joined
/// before it is destroyed. The product starts its threads through `KivuThreadManager`, which sees to that.
class ZeltThread : public ZeltRunnable {
public:
    static std::unique_ptr<ZeltThread> create(ZeltRunnable& target, std::string name = {});
    static std::unique_ptr<ZeltThread> create(ZeltThreadGroup& group, ZeltRunnable& target, std::string name = {});
    /// Has `count` native threads made ahead, on a thread of their own, for the next starts in this process to take
    /// up: a start then only hands its thread over to one that waits, where making one may cost it a tenth of a
    /// millisecond or more. Each runs one thread object, with the signal mask of the caller of this, and ends, as one
    /// made by the start would; one that no start takes within a minute ends unused. At most 16 wait at once. A child
    /// of `fork` finds none.
    static void reserve(std::size_t count);
    ~ZeltThread() override;

    /// Throws `ZeltStdException` when the system has no thread to give.
    virtual void start();
    /// Waits without a limit. Does nothing for a thread that was never started.
    virtual void join();
    void run() override;

    /// The native identity; 0 until the thread has begun to run.
    std::uint64_t get_id() const noexcept { return impl_->get_id(); }
    const std::string& get_name() const noexcept { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    _thread::ZeltThreadImpl& get_impl() const noexcept { return *impl_; }
    bool has_impl_object() const noexcept { return impl_->has_object(); }
    void* get_impl_object() const { return impl_->get_object(); }

protected:
    ZeltThread(ZeltThreadGroup* group, ZeltRunnable* target, std::string name);

private:
    std::string name_;
    ZeltRunnable* target_;
    ZeltThreadGroup* group_;
    std::unique_ptr<_thread::ZeltThreadImpl> impl_;
};

/// The calling thread's object. A thread that the runtime did not start gets one that refuses `start` and `join`.
ZeltThread& zelt_current_thread();

}  // namespace zelt::_rt

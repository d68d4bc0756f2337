/*
 * Tests named shared memory together with the lock and the condition kept inside it, both between
 * mappings in one process and with a process that dies holding the lock. `create` insists on a new
 * segment with room for one int, and `attach` opens the same name without that demand. The name
 * holds the process id, so test processes running side by side do not meet.
 */
#include "runtime/io/shared_memory.h"

#include <sys/mman.h>

#include <csignal>
#include <mutex>

#include <gmock/gmock.h>

#include "runtime/io/exception.h"
#include "tests/support/captured_log.h"
#include "tests/support/process.h"
#include "tests/support/thrown.h"

namespace zelt::io {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class SharedMemory : public testing::Test {
protected:
    // A segment outlives its process, so the name is removed here even when a test stops early. If
    // it is already gone, the call merely fails.
    ~SharedMemory() override { shm_unlink(name.c_str()); }

    std::unique_ptr<ZeltSharedMemoryObject> open(bool exclusive, std::size_t size) const {
        param::ZeltSharedMemoryObjectCreationParameters parameters;
        parameters.set_read_write(true);
        parameters.set_create(true);
        parameters.set_exclusive(exclusive);
        return ZeltSharedMemoryObject::create(name, parameters, size);
    }
    auto create() const { return open(true, sizeof(int)); }
    // Size 0 takes an existing segment as it is: after a resize to 100,000, the joiner sees
    // 100,000.
    auto attach() const { return open(false, 0); }

    static int& value_in(ZeltSharedMemoryObject& memory) { return *static_cast<int*>(memory.get_address()); }
    static int error_of(auto work) { return test::thrown_by<_rt::ZeltStdException>(work).get_error_code(); }

    /// A process that is killed with the lock held, after it has stored 1 and told the waiters.
    test::Process doomed_holder() const {
        return test::Process([this] {
            const auto memory = attach();
            memory->lock();
            value_in(*memory) = 1;
            memory->broadcast();
            // SIGKILL leaves no chance to unlock, so the mutex stays behind with a dead owner.
            return raise(SIGKILL);
        });
    }

    std::string name = "/kiv_test_" + std::to_string(getpid());
    test::CapturedLog log;
};

TEST_F(SharedMemory, IsCreatedOnceAndJoinedByName) {
    const auto first = create();
    value_in(*first) = 42;
    EXPECT_EQ(error_of([&] { create(); }), EEXIST);
    EXPECT_EQ(log.text(), "");

    first->resize(100'000);
    const auto second = attach();
    EXPECT_EQ(second->get_size(), 100'000);
    EXPECT_EQ(value_in(*second), 42);

    second->close();
    EXPECT_EQ(second->get_address(), nullptr);
    EXPECT_THROW(second->lock(), _rt::ZeltIllegalStateException);
    first->destroy();
    // `destroy` has removed the name, so the exclusive creation succeeds again and starts from
    // zeroed memory, not from 42.
    EXPECT_EQ(value_in(*create()), 0);
}

TEST_F(SharedMemory, RefusesWhatCannotBeUsed) {
    EXPECT_THROW(ZeltSharedMemoryObject::create(name, {}, 1), _rt::ZeltIllegalArgumentException);
    // This open brings the name into being without setting up a lock, unlike the exclusive open of
    // size 0 in the next test, whose lock works.
    EXPECT_THROW(attach()->lock(), _rt::ZeltIllegalStateException) << "an empty segment";
    // The name starts with a slash, so it can follow `/dev/shm` directly.
    ASSERT_EQ(truncate(("/dev/shm" + name).c_str(), 8), 0);
    EXPECT_THROW(attach(), ZeltIOException) << "shorter than the control block";
}

TEST_F(SharedMemory, IsSetUpOnlyByItsCreator) {
    const auto first = open(true, 0);
    EXPECT_EQ(first->get_size(), 0);
    first->lock();
    const auto second = open(false, sizeof(int));
    EXPECT_EQ(first->get_size(), 0);
    EXPECT_EQ(second->get_size(), sizeof(int));
    EXPECT_NO_THROW(first->unlock()) << "the mutex would have lost its owner had it been set up again";
}

TEST_F(SharedMemory, HoldsTheLockAfterATimeOut) {
    const auto memory = create();
    memory->lock();
    EXPECT_EQ(error_of([&] { memory->wait(16ms); }), ETIMEDOUT);
    EXPECT_NO_THROW(memory->unlock()) << "a robust mutex refuses anyone but its owner";
}

TEST_F(SharedMemory, LockRecoversFromADeadOwner) {
    const auto memory = create();
    ASSERT_EQ(doomed_holder().wait().status, 128 + SIGKILL);
    // The second round shows that the first one repaired the mutex: a robust mutex unlocked
    // without being made consistent could never be locked again.
    for (int round = 0; round < 2; ++round) {
        const std::lock_guard guard(*memory);
        EXPECT_EQ(value_in(*memory), 1);
    }
    EXPECT_THAT(log.text(), HasSubstr("The recovery is done."));
}

TEST_F(SharedMemory, WaitRecoversFromADeadOwner) {
    const auto memory = create();
    // The lock is taken before the child starts, so the child can store and broadcast only once
    // `wait` has let go of it. No wake-up can be missed.
    memory->lock();
    const test::Process holder = doomed_holder();
    // The value is tested again after each wake-up, as a condition may wake without cause. To
    // return, `wait` must take back the mutex that the killed child held, so the recovery happens
    // inside it.
    while (value_in(*memory) == 0)
        memory->wait(ZeltSharedMemoryObject::kForever);
    memory->unlock();

    const std::lock_guard still_usable(*memory);
    EXPECT_THAT(log.text(), HasSubstr("The recovery is done."));
}

}  // namespace
}  // namespace zelt::io

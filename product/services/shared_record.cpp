#include "product/services/shared_record.h"

#include <algorithm>
#include <limits>

#include "product/services/ipc/utility.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/io/exception.h"
#include "runtime/io/shared_memory.h"

namespace _kiv::_rt {
namespace {

using zelt::_rt::report_current_exception;
using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltNullPointerException;
using zelt::_rt::ZeltRuntimeException;
using zelt::_rt::ZeltStdException;
using Segment = zelt::io::ZeltSharedMemoryObject;

constexpr std::uint32_t kDamagedCount = std::numeric_limits<std::uint32_t>::max();

std::uint32_t& count_of(Segment& segment) {
    return *static_cast<std::uint32_t*>(segment.get_address());
}

/// Runs a step of the set-up; what it throws becomes the cause of a `ZeltRuntimeException`.
template <class Step>
auto as_setup_step(const char* source, Step step) {
    try {
        return step();
    } catch (const ZeltException& failure) {
        throw ZeltRuntimeException(source, failure);
    }
}

/// Null when the name is taken.
std::unique_ptr<Segment> create_segment(const std::string& name, std::size_t size) {
    zelt::io::param::ZeltSharedMemoryObjectCreationParameters parameters;
    parameters.set_read_write(true);
    parameters.set_create(true);
    parameters.set_exclusive(true);
    try {
        return Segment::create(name, parameters, size);
    } catch (const ZeltStdException& failure) {
        if (failure.get_error_code() != EEXIST)
            throw;
        return nullptr;
    }
}

std::unique_ptr<Segment> open_segment(const std::string& name) {
    zelt::io::param::ZeltSharedMemoryObjectCreationParameters parameters;
    parameters.set_read_write(true);
    return Segment::create(name, parameters, 0);
}

const std::string& settle_name(SharedRecordKind& kind, bool primary) {
    try {
        auto fresh = ipc::KivInterProcessUtility::make_shared_name(kind.current_name, kind.base_name, primary);
        if (primary)
            kind.current_name = std::move(fresh);
        return kind.current_name;
    } catch (const ZeltIllegalArgumentException& refusal) {
        throw ZeltIllegalStateException(kind.source, refusal);
    }
}

}  // namespace

SharedRecordStorage::SharedRecordStorage(SharedRecordKind& kind, zelt::MutableByteView local_record)
    : kind_(kind), local_record_(local_record) {}

SharedRecordStorage::~SharedRecordStorage() = default;

void SharedRecordStorage::setup(ProcessRole role, zelt::ByteView initial) {
    const std::lock_guard lock(mutex_);
    record_ = nullptr;
    segment_.reset();
    if (role.multi_process) {
        setup_shared(role.primary, initial);
        record_ = segment_->get_address();
    } else {
        std::ranges::copy(initial, local_record_.begin());
        record_ = local_record_.data();
    }
    primary_ = role.primary;
}

void SharedRecordStorage::setup_shared(bool primary, zelt::ByteView initial) {
    name_ = settle_name(kind_, primary);
    if (try_create(initial))
        return;

    auto found = as_setup_step(kind_.source, [&] { return open_segment(name_); });
    if (!primary)
        return join(std::move(found));

    // Nobody else can know a name that was drawn just now, so this segment is left over from a crash.
    as_setup_step(kind_.source, [&] { found->destroy(); });
    zelt_log_warn(kind_.source, "%s", kind_.replaced);
    setup_shared(false, initial);
}

bool SharedRecordStorage::try_create(zelt::ByteView initial) {
    auto segment = as_setup_step(kind_.source, [&] { return create_segment(name_, initial.size()); });
    if (!segment)
        return false;

    const std::lock_guard lock(*segment);
    std::ranges::copy(initial, static_cast<std::uint8_t*>(segment->get_address()));
    count_of(*segment) = 1;
    zelt_log_debug(kind_.source, kind_.created, 1U);
    segment_ = std::move(segment);
    return true;
}

void SharedRecordStorage::join(std::unique_ptr<Segment> segment) {
    if (segment->get_size() < local_record_.size())
        throw ZeltNullPointerException(kind_.source);

    const std::lock_guard lock(*segment);
    std::uint32_t& count = count_of(*segment);
    if (count == kDamagedCount)
        throw_internal_error<ZeltStdException>(kind_.source);
    ++count;
    zelt_log_debug(kind_.source, kind_.joined, count);
    segment_ = std::move(segment);
}

void SharedRecordStorage::teardown() {
    std::unique_lock lock(mutex_);
    notify_all();
    // They sleep inside the mapping that is about to go.
    changed_.wait(lock, [this] { return segment_waiters_ == 0; });

    record_ = nullptr;
    if (!segment_)
        return;
    try {
        teardown_shared();
    } catch (const ZeltException& failure) {
        if (is_logged(zelt::_std::LogChannel::kApplication, zelt::_std::LogLevel::kDebug))
            zelt_log_debug(kind_.source, kind_.failed, failure.what());
        else
            zelt_log_info(kind_.source, kind_.failed, failure.get_full_message().c_str());
    }
    segment_.reset();
    if (primary_)
        kind_.current_name.clear();
}

void SharedRecordStorage::teardown_shared() {
    std::unique_lock lock(*segment_);
    const std::uint32_t remaining = --count_of(*segment_);
    if (remaining == 0)
        std::fill_n(static_cast<std::uint8_t*>(segment_->get_address()), local_record_.size(), 0);
    lock.unlock();

    if (remaining == 0) {
        segment_->destroy();
        zelt_log_debug(kind_.source, kind_.unlinked, remaining);
        return;
    }
    segment_->close();
    zelt_log_debug(kind_.source, kind_.left, remaining);
    if (primary_)
        zelt_log_debug(kind_.source, kind_.left_by_primary, name_.c_str());
}

void SharedRecordStorage::lock() {
    std::unique_lock lock(mutex_);
    if (segment_)
        segment_->lock();
    lock.release();
}

void SharedRecordStorage::unlock() noexcept {
    try {
        if (segment_)
            segment_->unlock();
    } catch (...) {
        report_current_exception(kind_.source);
    }
    mutex_.unlock();
}

void SharedRecordStorage::wait_for(std::chrono::milliseconds timeout) {
    if (segment_) {
        wait_in_segment(timeout);
    } else {
        std::unique_lock lock(mutex_, std::adopt_lock);
        changed_.wait_for(lock, timeout);
        lock.release();
    }
    if (segment_)
        segment_->lock();
}

// The process's mutex is given up too, or no thread of this process could make the change that is waited for. It comes
// first in the lock order, so this returns with it and without the segment's.
void SharedRecordStorage::wait_in_segment(std::chrono::milliseconds timeout) {
    Segment& segment = *segment_;
    ++segment_waiters_;
    mutex_.unlock();
    const zelt::ScopeExit resume([this] {
        mutex_.lock();
        if (--segment_waiters_ == 0)
            changed_.notify_all();
    });

    try {
        segment.wait(timeout);
    } catch (const ZeltStdException& failure) {
        if (failure.get_error_code() != ETIMEDOUT)
            report_current_exception(kind_.source);
    }
    segment.unlock();
}

void SharedRecordStorage::notify_all() noexcept {
    try {
        if (segment_)
            segment_->broadcast();
        else
            changed_.notify_all();
    } catch (...) {
        report_current_exception(kind_.source);
    }
}

}  // namespace _kiv::_rt

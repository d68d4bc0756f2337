#include "engines/ws/stream.h"

#include <algorithm>

namespace _kiv::ws {
namespace {

constexpr std::size_t kInputLimit = 524'288;

template <class Condition>
bool await(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Stream::Wait wait,
           Condition condition) {
    if (wait)
        return changed.wait_for(lock, *wait, condition);
    changed.wait(lock, condition);
    return true;
}

}  // namespace

ssize_t Stream::send(zelt::ByteView bytes, Wait wait) {
    std::unique_lock lock(mutex_);
    const auto room = [this] { return kHeadroom + kMaxPayload - outbound_.size(); };
    if (!await(writable_, lock, wait, [&] { return shut_ || ended_ || room() > 0; }))
        return refuse(EAGAIN);
    if (shut_ || ended_)
        return refuse(EPIPE);

    const bool was_idle = !has_output();
    const std::size_t count = std::min(bytes.size(), room());
    zelt::append(outbound_, bytes.first(count));
    lock.unlock();
    if (was_idle)
        bell_.ring();
    return static_cast<ssize_t>(count);
}

ssize_t Stream::receive(zelt::MutableByteView buffer, Wait wait) {
    std::unique_lock lock(mutex_);
    if (!await(readable_, lock, wait, [this] { return shut_ || ended_ || has_input(); }))
        return refuse(EAGAIN);
    if (shut_)
        return 0;

    if (read_offset_ == reading_.size()) {
        if (!has_room_for_input())
            bell_.ring();
        reading_.clear();
        reading_.swap(arriving_);
        read_offset_ = 0;
    }
    const std::size_t count = std::min(buffer.size(), reading_.size() - read_offset_);
    std::copy_n(reading_.data() + read_offset_, count, buffer.data());
    read_offset_ += count;
    return static_cast<ssize_t>(count);
}

void Stream::shut() {
    const std::lock_guard lock(mutex_);
    shut_ = true;
    readable_.notify_all();
    writable_.notify_all();
    bell_.ring();
}

void Stream::close() {
    shut();
    const std::lock_guard lock(mutex_);
    closing_ = true;
    bell_.ring();
}

bool Stream::await_end(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return writable_.wait_for(lock, wait, [this] { return ended_; });
}

Stream::Progress Stream::progress() const {
    const std::lock_guard lock(mutex_);
    return progress_;
}

void Stream::stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    bell_.ring();
}

Stream::Demand Stream::demand() const {
    const std::lock_guard lock(mutex_);
    return {.read = has_room_for_input(), .write = has_output(), .close = closing_, .stop = stopping_};
}

bool Stream::deliver(zelt::ByteView bytes) {
    std::unique_lock lock(mutex_);
    if (!shut_)
        zelt::append(arriving_, bytes);
    const bool has_room = has_room_for_input();
    lock.unlock();
    readable_.notify_all();
    return has_room;
}

bool Stream::take_frame(zelt::Bytes& frame) {
    frame.resize(kHeadroom);
    std::unique_lock lock(mutex_);
    if (!has_output())
        return false;
    outbound_.swap(frame);
    ++progress_.frames;
    lock.unlock();
    writable_.notify_all();
    return true;
}

void Stream::set_drained() {
    const std::lock_guard lock(mutex_);
    progress_.drained = true;
}

void Stream::set_ended() {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    readable_.notify_all();
    writable_.notify_all();
}

/// What nobody will read is taken in and dropped, or two ends that close at once could wait for each other.
bool Stream::has_room_for_input() const noexcept {
    return shut_ || arriving_.size() < kInputLimit;
}

}  // namespace _kiv::ws

#include "transport/socket/gate.h"

namespace _kiv::transport {

SocketGate::Pass::Pass(SocketGate& gate) : gate_(gate) {
    const std::lock_guard lock(gate_.mutex_);
    if (gate_.shut_)
        return;
    socket_ = gate_.socket_;
    ++gate_.in_flight_;
}

SocketGate::Pass::~Pass() {
    if (!*this)
        return;
    const std::lock_guard lock(gate_.mutex_);
    if (--gate_.in_flight_ == 0 && gate_.shut_)
        gate_.changed_.notify_all();
}

void SocketGate::shut() {
    const std::lock_guard lock(mutex_);
    shut_ = true;
    changed_.notify_all();
}

int SocketGate::take(bool exclusive) {
    shut();
    std::unique_lock lock(mutex_);
    if (exclusive)
        changed_.wait(lock, [this] { return in_flight_ == 0; });
    return socket_.exchange(-1);
}

bool SocketGate::pause(std::chrono::microseconds time) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, time, [this] { return shut_; });
}

void SocketGate::set_sender_finished() {
    const std::lock_guard lock(mutex_);
    sender_finished_ = true;
    changed_.notify_all();
}

bool SocketGate::await_sender() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return sender_finished_ || shut_; });
    return !shut_;
}

}  // namespace _kiv::transport

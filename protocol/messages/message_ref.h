#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

#include "runtime/core/exception.h"

namespace _kiv::proto::msg {

class KivpMessage;

/// One reference to a message: a copy retains it, and the last handle to go deletes it. Like a `shared_ptr`, handles
/// to one message may live on different threads, while the message itself is used by one thread at a time.
template <class Message = KivpMessage>
class MessageRef {
public:
    MessageRef() = default;
    MessageRef(std::nullptr_t) noexcept {}
    MessageRef(const MessageRef& other) noexcept : message_(other.message_) {
        if (message_)
            message_->retain();
    }
    MessageRef(MessageRef&& other) noexcept : message_(std::exchange(other.message_, nullptr)) {}
    template <class Derived>
    requires std::convertible_to<Derived*, Message*> MessageRef(MessageRef<Derived> other)
    noexcept : message_(std::exchange(other.message_, nullptr)) {}
    ~MessageRef() { reset(); }

    MessageRef& operator=(MessageRef other) noexcept {
        std::swap(message_, other.message_);
        return *this;
    }

    template <class... Arguments>
    static MessageRef make(Arguments&&... arguments) {
        return MessageRef(new Message(std::forward<Arguments>(arguments)...));
    }

    /// A further reference to a message that some handle holds already.
    static MessageRef share(Message& message) noexcept {
        message.retain();
        return MessageRef(&message);
    }

    void reset() noexcept {
        Message* message = std::exchange(message_, nullptr);
        if (message && message->release())
            delete message;
    }

    Message* get() const noexcept { return message_; }
    Message& operator*() const noexcept { return *message_; }
    Message* operator->() const noexcept { return message_; }
    explicit operator bool() const noexcept { return message_ != nullptr; }
    friend bool operator==(const MessageRef&, const MessageRef&) = default;

private:
    template <class>
    friend class MessageRef;

    explicit MessageRef(Message* adopted) noexcept : message_(adopted) {}

    Message* message_ = nullptr;
};

}  // namespace _kiv::proto::msg

#pragma once

#include <cstddef>
#include <optional>

#include "runtime/core/bytes.h"
#include "runtime/core/exception.h"

namespace _kiv::proto::msg {

class KivpMessage;
class KivpMessageHeader;

}  // namespace _kiv::proto::msg

namespace _kiv::proto::msg::filter {

/// Tells a reader that waits for memory when to give up.
class KivpMessageIOFilterCallback {
public:
    virtual ~KivpMessageIOFilterCallback() = default;
    virtual bool is_app_finished() = 0;
};

enum class ReadPosition {
    kInsideMessage,
    /// The one place where a transport may give up waiting with `KivtTimeoutException`, having consumed nothing.
    kMessageStart,
};

/// Where a message writes its bytes to or reads them from: a transport, or a stage that encrypts, decrypts, compresses
/// or decompresses. Each overrides the direction it has. Used by one thread at a time.
///
/// Every message is coded as `prepare_header`, the header's bytes, `end_header`, `begin_msg`, the body's bytes,
/// `end_msg`. The stages build their envelopes in these calls; a transport needs none of them.
class KivpMessageIOFilter {
public:
    KivpMessageIOFilter() = default;
    explicit KivpMessageIOFilter(KivpMessageIOFilterCallback* callback) noexcept : callback_(callback) {}
    KivpMessageIOFilter(const KivpMessageIOFilter&) = delete;
    KivpMessageIOFilter& operator=(const KivpMessageIOFilter&) = delete;
    virtual ~KivpMessageIOFilter() = default;

    /// Takes all the bytes, or throws. On a filter that only reads it is an internal error.
    virtual void write(zelt::ByteView bytes);
    /// Fills the buffer and returns its size; less only when the stream has ended. On a filter that only writes it is
    /// an internal error.
    virtual std::size_t read(zelt::MutableByteView buffer, ReadPosition position);

    /// For a filter that holds the whole message in memory: consumes the next `count` bytes of it and returns them
    /// where they lie, valid while the message is read; fewer only when the stream has ended. A filter that streams
    /// returns null and consumes nothing.
    virtual std::optional<zelt::ByteView> read_in_place(std::size_t /*count*/) { return std::nullopt; }
    /// For the same filter: the bytes of the message that are not consumed yet, where they lie, valid until the next
    /// read. A filter that streams returns null.
    virtual std::optional<zelt::ByteView> peek_in_place() { return std::nullopt; }
    /// For a filter that gathers the message in memory: what is left of the place where the message goes, for a
    /// writer to fill and then `commit`. Empty for a filter that streams.
    virtual zelt::MutableByteView room() { return {}; }
    /// Takes the first `count` bytes of the room as written. On a filter without room it is an internal error.
    virtual void commit(std::size_t count);

    virtual void prepare_header(KivpMessageHeader& /*header*/) {}
    virtual void end_header(bool /*end_of_stream*/) {}
    virtual void abort_header(const zelt::_rt::ZeltException& /*cause*/) {}
    virtual void begin_msg(KivpMessage& /*message*/) {}
    virtual void end_msg() {}
    /// Drops whatever is held for the current message.
    virtual void clear_msg() {}

    /// The callback is not owned; null removes it.
    void set_callback(KivpMessageIOFilterCallback* callback);
    KivpMessageIOFilterCallback* get_callback() const noexcept { return callback_; }
    bool has_callback() const noexcept { return callback_ != nullptr; }
    /// False without a callback.
    bool is_app_finished() const;

private:
    KivpMessageIOFilterCallback* callback_ = nullptr;
};

}  // namespace _kiv::proto::msg::filter

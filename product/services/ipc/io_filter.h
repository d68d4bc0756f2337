#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "product/services/ipc/exception.h"
#include "product/services/ipc/item.h"
#include "runtime/core/descriptor.h"

namespace _kiv::ipc {

/// A typed stream between two processes, over a pipe or a UNIX-domain socket that only `close` closes. The reader
/// mirrors the writer item by item. It never reads ahead, so that a passed descriptor is found where it was put.
///
/// Each operation is atomic, but a run of them is not: threads that share a stream take turns by whole objects. A
/// broken format throws `KivInterProcessException`, a failed or ended descriptor `KivInterProcessIOException`, and the
/// stream is of no use after either.
class KivInterProcessIOFilter {
public:
    /// The connection that a forked child has inherited; -1 where it is of another kind.
    struct Fork {
        int tcp_socket = -1;
        int xarn_socket = -1;
        int ws_socket = -1;
    };

    struct ObjectStart {
        ItemCode code;
        void* object;  ///< For a reference, the object that was registered before; otherwise null.
        bool is_null;
    };

    KivInterProcessIOFilter(void* context, int descriptor, std::optional<Fork> fork = std::nullopt)
        : context_(context), descriptor_(descriptor), fork_(fork) {}
    virtual ~KivInterProcessIOFilter() = default;

    static std::unique_ptr<KivInterProcessIOFilter> create(void* context, int descriptor);
    static std::unique_ptr<KivInterProcessIOFilter> create_for_fork_tcp(void* context, int descriptor, int socket);
    static std::unique_ptr<KivInterProcessIOFilter> create_for_fork_xarn(void* context, int descriptor, int socket);
    static std::unique_ptr<KivInterProcessIOFilter> create_for_fork_ws(void* context, int descriptor, int socket);

    void* get_context() const noexcept { return context_; }
    int get_fd() const noexcept { return descriptor_; }
    bool is_forking() const noexcept { return fork_.has_value(); }
    void close();

    // Raw bytes, such as the content of a block. These take no lock.
    void write(zelt::ByteView bytes) { send(bytes); }
    void read(zelt::MutableByteView buffer) { recv(buffer); }

    // A stream begins with its prologue.
    void write_prologue();
    void read_prologue();
    void begin_write() { write_prologue(); }
    void begin_read() { read_prologue(); }

    void write_byte1(std::uint8_t value) { write_value(ItemCode::kByte1, value); }
    void write_byte2(std::uint8_t value) { write_value(ItemCode::kByte2, value); }
    void write_int16(std::uint16_t value) { write_value(ItemCode::kInt16, value); }
    void write_int32(std::int32_t value) { write_value(ItemCode::kInt32, value); }
    void write_int64(std::int64_t value) { write_value(ItemCode::kInt64, value); }
    void write_float(float value) { write_value(ItemCode::kFloat, value); }
    void write_double(double value) { write_value(ItemCode::kDouble, value); }

    std::uint8_t read_byte1() { return read_value<std::uint8_t>(ItemCode::kByte1); }
    std::uint8_t read_byte2() { return read_value<std::uint8_t>(ItemCode::kByte2); }
    std::uint16_t read_int16() { return read_value<std::uint16_t>(ItemCode::kInt16); }
    std::int32_t read_int32() { return read_value<std::int32_t>(ItemCode::kInt32); }
    std::int64_t read_int64() { return read_value<std::int64_t>(ItemCode::kInt64); }
    float read_float() { return read_value<float>(ItemCode::kFloat); }
    double read_double() { return read_value<double>(ItemCode::kDouble); }

    // A block declares a length; what lies in it is the caller's business.
    void begin_write_block(std::uint16_t length);
    void end_write_block();
    std::uint16_t begin_read_block();
    void end_read_block();

    // Arrays and texts may be absent. More than 65,535 bytes, a text's NUL included, are refused before any is sent.
    void write_bytes1(std::optional<zelt::ByteView> bytes) { write_array(ItemCode::kBytes1, bytes); }
    void write_bytes2(std::optional<zelt::ByteView> bytes) { write_array(ItemCode::kBytes2, bytes); }
    void write_text(std::optional<std::string_view> text);

    // These return the length, or nothing for an absent item. With too short a buffer they throw
    // `ZeltInsufficientBufferException`, and the caller asks again. A text needs room for its NUL, which is not
    // counted.
    std::optional<std::size_t> read_bytes1(zelt::MutableByteView buffer) {
        return read_array(ItemCode::kBytes1, buffer);
    }
    std::optional<std::size_t> read_bytes2(zelt::MutableByteView buffer) {
        return read_array(ItemCode::kBytes2, buffer);
    }
    std::optional<std::size_t> read_text(std::span<char> buffer);

    /// Returns 0, or the id under which this address was written before: the item is then a reference and has no
    /// members. So an object must live as long as the stream is written. A null `object` begins a null item.
    ObjectId begin_write_object(ItemCode code, const void* object);
    void end_write_object();
    void write_null_object(ItemCode code);

    ObjectStart begin_read_object();
    /// Names the object that the innermost item is being read into, for later references. It stays the caller's.
    void register_object(void* object);
    void end_read_object();
    void read_null_object(ItemCode code);

    /// Passes a descriptor, or -1; the sender keeps its own. A forked child has inherited it and gets only the number.
    void send_fd(int descriptor);
    int recv_fd();
    void send_sock(int socket) { send_fd(socket); }
    int recv_sock() { return recv_fd(); }

    /// An engine's call that adds a reference to one of its sockets, and gives 0 or else -1 with `errno`.
    using AddReference = int (&)(int socket);

    // An engine's socket is a handle that holds in both processes. The first one received gets a reference, unless it
    // is the one that a forked child has inherited; no other does until the count is reset.
    void send_xarn_sock(int socket) { write_int32(socket); }
    void send_ws_sock(int socket) { write_int32(socket); }
    int recv_xarn_sock(AddReference xarn_socket_add_ref);
    int recv_ws_sock(AddReference ws_socket_add_ref);
    void reset_xarn_sock_count();
    void reset_ws_sock_count();

protected:
    // The steps that a derived stream may replace. They are called with the mutex held, except by `write` and `read`.
    virtual void send(zelt::ByteView bytes);
    /// Fills the whole buffer.
    virtual void recv(zelt::MutableByteView buffer);
    virtual void write_header(const ItemTag& header);
    virtual ItemTag read_header();
    /// The footer that belongs to this header.
    virtual void write_footer(const ItemTag& header);
    virtual ItemTag read_footer();
    /// An object has been written, registered or referred to.
    virtual void on_object() {}

private:
    enum class Null { kRefused, kAllowed };

    template <class Value>
    static zelt::ByteView image_of(const Value& value) noexcept {
        return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
    }
    template <class Value>
    static zelt::MutableByteView storage_of(Value& value) noexcept {
        return {reinterpret_cast<std::uint8_t*>(&value), sizeof value};
    }

    template <class Value>
    void write_value(ItemCode code, Value value) {
        const std::lock_guard lock(mutex_);
        write_item({code, ItemTag::kPrimitive}, image_of(value));
    }
    template <class Value>
    Value read_value(ItemCode code) {
        const std::lock_guard lock(mutex_);
        Value value{};
        read_rest(check_type(code, Null::kRefused), storage_of(value));
        return value;
    }
    void write_array(ItemCode code, std::optional<zelt::ByteView> bytes);
    std::optional<std::size_t> read_array(ItemCode code, zelt::MutableByteView buffer);

    // With the mutex held.
    void write_item(const ItemTag& header, zelt::ByteView payload);
    /// The payload and the footer of a primitive item.
    void read_rest(const ItemTag& header, zelt::MutableByteView payload);
    ItemTag read_primitive_header(Null null);
    ItemTag check_type(ItemCode expected, Null null);
    /// The footer must agree with the header.
    void read_primitive_footer(const ItemTag& header);
    void send_un_fd(int descriptor);
    zelt::Descriptor recv_un_fd();
    int recv_engine_sock(const char* step, int primary, std::uint32_t& count, AddReference add_reference);
    ObjectId next_object_id();
    void push_item(const ItemTag& header, const void* object) { open_items_.emplace_back(header, object); }
    KivInterProcessIOFilterStack pop_item();

    std::mutex mutex_;
    void* context_;
    int descriptor_;
    std::optional<Fork> fork_;
    std::uint32_t xarn_sock_count_ = 0;
    std::uint32_t ws_sock_count_ = 0;

    std::uint16_t block_length_ = 0;
    /// The header of an array for which the caller's buffer was too short.
    std::optional<ItemTag> pending_array_;

    ObjectId next_id_ = 1;
    std::unordered_map<const void*, ObjectId> written_objects_;
    std::unordered_map<ObjectId, void*> read_objects_;
    std::vector<KivInterProcessIOFilterStack> open_items_;
};

enum class References { kRefuse, kAllow };

/// Begins an object and tells whether its members are to be written: not if the stream has carried it before. Either
/// way `end_write_object` follows.
bool start_write_object(KivInterProcessIOFilter& stream, ItemCode code, const void* object, References references);

/// Begins to read into `object` an item that must have this code and be neither null nor a reference.
void start_read_object(KivInterProcessIOFilter& stream, ItemCode code, void* object);

}  // namespace _kiv::ipc

#include "product/services/ipc/io_filter.h"

#include <unistd.h>

#include <array>
#include <limits>
#include <utility>

#include "runtime/core/descriptor.h"
#include "runtime/core/std/log.h"

namespace _kiv::ipc {
namespace {

using zelt::ByteView;
using zelt::MutableByteView;
using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltInsufficientBufferException;
using zelt::_rt::ZeltStdException;
using Stream = KivInterProcessIOFilter;

constexpr char kSource[] = "_kiv::ipc::KivInterProcessIOFilter";

constexpr std::array<std::uint8_t, 4> kPrologue = {'I', 0x00, 0x00, 0x08};
/// The bits of the prologue's last byte, its version, that a reader examines.
constexpr std::uint8_t kVersionMask = 0xFD;

constexpr unsigned number_of(ItemCode code) noexcept {
    return static_cast<unsigned>(code);
}

constexpr ItemTag block_tag(std::uint16_t length) noexcept {
    return {ItemCode::kBlock, ItemTag::kPrimitive, length};
}

void log_header(const char* verb, const ItemTag& header) {
    const unsigned code = number_of(header.code);
    if (header.has(ItemTag::kConstructed))
        zelt_ilog_debug(kSource, "Header %s (constructed) : %08x, %08x, %08x, %08x", verb, code, header.flags,
                        header.word, header.referenced_id);
    else if (header.is_sized())
        zelt_ilog_debug(kSource, "Header %s (variable) : %08x, %08x, %08x", verb, code, header.flags, header.word);
    else
        zelt_ilog_debug(kSource, "Header %s : %08x, %08x", verb, code, header.flags);
}

}  // namespace

std::unique_ptr<Stream> KivInterProcessIOFilter::create(void* context, int descriptor) {
    return std::make_unique<Stream>(context, descriptor);
}

std::unique_ptr<Stream> KivInterProcessIOFilter::create_for_fork_tcp(void* context, int descriptor, int socket) {
    return std::make_unique<Stream>(context, descriptor, Fork{.tcp_socket = socket});
}

std::unique_ptr<Stream> KivInterProcessIOFilter::create_for_fork_xarn(void* context, int descriptor, int socket) {
    return std::make_unique<Stream>(context, descriptor, Fork{.xarn_socket = socket});
}

std::unique_ptr<Stream> KivInterProcessIOFilter::create_for_fork_ws(void* context, int descriptor, int socket) {
    return std::make_unique<Stream>(context, descriptor, Fork{.ws_socket = socket});
}

void KivInterProcessIOFilter::close() {
    const std::lock_guard lock(mutex_);
    if (!zelt::Descriptor(std::exchange(descriptor_, -1)).close())
        throw ZeltStdException(kSource, ErrorCode{});
}

void KivInterProcessIOFilter::write_prologue() {
    const std::lock_guard lock(mutex_);
    send(kPrologue);
}

void KivInterProcessIOFilter::read_prologue() {
    const std::lock_guard lock(mutex_);
    std::array<std::uint8_t, kPrologue.size()> prologue{};
    recv(prologue);
    if (prologue.front() != kPrologue.front() || (prologue.back() & kVersionMask) != kPrologue.back())
        throw KivInterProcessException(kSource);
}

void KivInterProcessIOFilter::begin_write_block(std::uint16_t length) {
    const std::lock_guard lock(mutex_);
    write_header(block_tag(length));
    block_length_ = length;
}

void KivInterProcessIOFilter::end_write_block() {
    const std::lock_guard lock(mutex_);
    write_footer(block_tag(std::exchange(block_length_, 0)));
}

std::uint16_t KivInterProcessIOFilter::begin_read_block() {
    const std::lock_guard lock(mutex_);
    const ItemTag header = check_type(ItemCode::kBlock, Null::kAllowed);
    if (header.has(ItemTag::kNull))
        throw KivInterProcessException(kSource);
    block_length_ = header.word;
    return block_length_;
}

void KivInterProcessIOFilter::end_read_block() {
    const std::lock_guard lock(mutex_);
    read_primitive_footer(block_tag(std::exchange(block_length_, 0)));
}

void KivInterProcessIOFilter::write_text(std::optional<std::string_view> text) {
    if (!text)
        return write_array(ItemCode::kText, std::nullopt);
    write_array(ItemCode::kText, zelt::bytes_of(std::string(*text) + '\0'));
}

std::optional<std::size_t> KivInterProcessIOFilter::read_text(std::span<char> buffer) {
    const auto length = read_array(ItemCode::kText, {reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()});
    if (length.value_or(0) == 0)
        return length;
    if (buffer[*length - 1] != '\0')
        throw KivInterProcessException(kSource);
    return *length - 1;
}

void KivInterProcessIOFilter::write_array(ItemCode code, std::optional<ByteView> bytes) {
    const ByteView payload = bytes.value_or(ByteView());
    if (payload.size() > std::numeric_limits<std::uint16_t>::max())
        throw KivInterProcessException(kSource);
    ItemTag header{code, ItemTag::kPrimitive, static_cast<std::uint16_t>(payload.size())};
    if (!bytes)
        header.flags |= ItemTag::kNull;

    const std::lock_guard lock(mutex_);
    write_item(header, payload);
}

std::optional<std::size_t> KivInterProcessIOFilter::read_array(ItemCode code, MutableByteView buffer) {
    const std::lock_guard lock(mutex_);
    const ItemTag header = pending_array_ ? *pending_array_ : check_type(code, Null::kAllowed);
    if (header.code != code)
        throw KivInterProcessException(kSource);
    if (buffer.size() < header.word) {
        pending_array_ = header;
        throw ZeltInsufficientBufferException(kSource, header.word);
    }
    pending_array_.reset();
    read_rest(header, buffer.first(header.word));
    return header.has(ItemTag::kNull) ? std::nullopt : std::optional<std::size_t>(header.word);
}

void KivInterProcessIOFilter::write_item(const ItemTag& header, ByteView payload) {
    write_header(header);
    send(payload);
    write_footer(header);
}

void KivInterProcessIOFilter::read_rest(const ItemTag& header, MutableByteView payload) {
    recv(payload);
    read_primitive_footer(header);
}

ItemTag KivInterProcessIOFilter::read_primitive_header(Null null) {
    const ItemTag header = read_header();
    const bool constructed = header.has(ItemTag::kConstructed);
    if (constructed || !header.has(ItemTag::kPrimitive) || (header.has(ItemTag::kNull) && null == Null::kRefused)) {
        const int size = constructed ? 6 : header.is_sized() ? 4 : 2;
        zelt_log_info(kSource, "read=%d, type=%u, primitive=%d, null=%p(%d)", size, number_of(header.code),
                      header.has(ItemTag::kPrimitive),
                      null == Null::kAllowed ? static_cast<const void*>(&header) : nullptr, header.has(ItemTag::kNull));
        throw KivInterProcessException(kSource);
    }
    return header;
}

ItemTag KivInterProcessIOFilter::check_type(ItemCode expected, Null null) {
    const ItemTag header = read_primitive_header(null);
    if (header.code != expected) {
        zelt_log_info(kSource, "type=%u(%u)", number_of(header.code), number_of(expected));
        throw KivInterProcessException(kSource);
    }
    return header;
}

void KivInterProcessIOFilter::read_primitive_footer(const ItemTag& header) {
    const ItemTag footer = read_footer();
    if (footer.code != header.code || !footer.has(ItemTag::kPrimitive) || footer.word != header.word ||
        footer.has(ItemTag::kNull) != header.has(ItemTag::kNull))
        throw KivInterProcessException(kSource);
}

void KivInterProcessIOFilter::send(ByteView bytes) {
    if (!zelt::write_all(descriptor_, bytes))
        throw KivInterProcessIOException(kSource);
}

void KivInterProcessIOFilter::recv(MutableByteView buffer) {
    while (!buffer.empty()) {
        zelt_ilog_debug(kSource, "recv %d", descriptor_);
        const ssize_t count =
            zelt::retry_interrupted([&] { return ::read(descriptor_, buffer.data(), buffer.size()); });
        if (count < 0)
            zelt_log_debug(kSource, "recv skipped [read_error] (%d, %d).", descriptor_, errno);
        else if (count == 0)
            zelt_log_debug(kSource, "recv skipped [eof] (%d).", descriptor_);
        if (count <= 0)
            throw KivInterProcessIOException(kSource);
        buffer = buffer.subspan(static_cast<std::size_t>(count));
    }
}

void KivInterProcessIOFilter::write_header(const ItemTag& header) {
    send(image_of(header.code));
    send(image_of(header.flags));
    if (header.has(ItemTag::kConstructed) || header.is_sized())
        send(image_of(header.word));
    if (header.has(ItemTag::kConstructed))
        send(image_of(header.referenced_id));
    log_header("sent", header);
}

ItemTag KivInterProcessIOFilter::read_header() {
    ItemTag header;
    recv(storage_of(header.code));
    recv(storage_of(header.flags));
    if (header.has(ItemTag::kConstructed) || header.is_sized())
        recv(storage_of(header.word));
    if (header.has(ItemTag::kConstructed))
        recv(storage_of(header.referenced_id));
    log_header("received", header);
    return header;
}

void KivInterProcessIOFilter::write_footer(const ItemTag& header) {
    const std::uint8_t flags = header.flags | ItemTag::kFooter;
    send(image_of(header.code));
    send(image_of(flags));
    if (header.has(ItemTag::kConstructed) || header.is_sized()) {
        send(image_of(header.word));
        zelt_ilog_debug(kSource, "Footer sent (%s) : %08x, %08x, %08x", header.is_sized() ? "variable" : "constructed",
                        number_of(header.code), flags, header.word);
    } else {
        zelt_ilog_debug(kSource, "Footer sent : %08x, %08x", number_of(header.code), flags);
    }
}

ItemTag KivInterProcessIOFilter::read_footer() {
    ItemTag footer;
    recv(storage_of(footer.code));
    recv(storage_of(footer.flags));
    if (!footer.has(ItemTag::kFooter))
        throw KivInterProcessException(kSource);
    if (footer.has(ItemTag::kConstructed) || footer.is_sized()) {
        recv(storage_of(footer.word));
        zelt_ilog_debug(kSource, "Footer received (v or c) : %08x, %08x, %08x", number_of(footer.code), footer.flags,
                        footer.word);
    } else {
        zelt_ilog_debug(kSource, "Footer received : %08x, %08x", number_of(footer.code), footer.flags);
    }
    return footer;
}

}  // namespace _kiv::ipc

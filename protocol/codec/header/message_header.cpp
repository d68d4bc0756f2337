#include "protocol/codec/header/message_header.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::header {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::proto::msg::_struct::header::KivpStructMessageHeader";
constexpr std::size_t kFixedSize = 8;
constexpr int kLowBits = 16;

}  // namespace

template <class Self, class Action>
void KivpStructMessageHeader::for_each_slot(Self& self, Action action) {
    action(self.jumbo_frame_);
    action(self.session_);
    action(self.reset_);
    action(self.body_encoding_);
    action(self.operation_indicator_);
    action(self.message_sequence_);
}

void KivpStructMessageHeader::set_signal_reason(Reason reason) {
    set_signal();
    ensure_member(reset_).set_reason(reason);
}

void KivpStructMessageHeader::clear_signal() noexcept {
    clear_bits(kind_, kSignal);
    reset_.reset();
}

void KivpStructMessageHeader::set_operation_id(std::uint16_t id) {
    if (id == 0)
        throw ZeltIllegalArgumentException(kSource);
    ensure_member(operation_indicator_).set_operation_id(id);
}

const KivpStructExtensionHeader* KivpStructMessageHeader::find_extension(std::uint8_t type) const {
    const KivpStructExtensionHeader* found = nullptr;
    for_each_slot(*this, [&](const auto& slot) {
        if (slot && slot->get_type() == type)
            found = &*slot;
    });
    if (!found && type != 0)
        throw KivpStructException(kSource);
    return found;
}

void KivpStructMessageHeader::link_extensions() {
    jumbo_frame_.reset();
    relink_extensions();
}

void KivpStructMessageHeader::relink_extensions() {
    first_extension_type_ = 0;
    KivpStructExtensionHeader* previous = nullptr;
    for_each_slot(*this, [&](auto& slot) {
        if (!slot)
            return;
        if (previous)
            previous->set_next_type(slot->get_type());
        else
            first_extension_type_ = slot->get_type();
        slot->set_next_type(0);
        previous = &*slot;
    });
}

std::size_t KivpStructMessageHeader::get_size() const noexcept {
    std::size_t size = kFixedSize;
    // Each kind's size is a constant of its own, so that the sum asks of each only whether it is there: a message
    // that is being filled is sized again for every entry that it takes.
    for_each_slot(*this, [&]<class Header>(const std::optional<Header>& slot) {
        size += slot ? Header::kLengthUnits * KivpStructExtensionHeader::kUnit : 0;
    });
    return size;
}

std::uint32_t KivpStructMessageHeader::set_length(std::size_t length) {
    if (length > kMaxLength) {
        zelt_log_info(kSource, "The given length of message is over the maximum being available (%zu).", length);
        throw KivpStructException(kSource);
    }
    if (length >> kLowBits != 0) {
        length += jumbo_frame_.emplace().get_size();
        jumbo_frame_->set_length_high(static_cast<std::uint16_t>(length >> kLowBits));
        relink_extensions();
    }
    length_low_ = static_cast<std::uint16_t>(length);
    return static_cast<std::uint32_t>(length);
}

std::uint32_t KivpStructMessageHeader::get_length() const noexcept {
    const std::uint32_t high = jumbo_frame_ ? jumbo_frame_->get_length_high() : 0;
    return high << kLowBits | length_low_;
}

void KivpStructMessageHeader::copy_to(KivpStructMessageHeader& other) const {
    other.kind_ = kind_;
    other.first_extension_type_ = first_extension_type_;
    other.length_low_ = length_low_;
    if (jumbo_frame_)
        other.jumbo_frame_ = jumbo_frame_;
    if (body_encoding_) {
        KivpStructBodyEncodingExtensionHeader encoding;
        encoding.add_encoding_flags(body_encoding_->get_encoding_flags());
        encoding.set_secure_sequence(body_encoding_->get_secure_sequence());
        other.body_encoding_ = encoding;
    }
}

void KivpStructMessageHeader::code(Fields& io) {
    io.expect(kFixedSize);
    io(kind_, Reserved{1}, length_low_, Reserved{3}, first_extension_type_);
}

void KivpStructMessageHeader::write(IOFilter& filter) const {
    StructWriter writer(filter);
    Fields io(kSource, writer);
    for_output(*this).code(io);
    for (auto* header = find_extension(first_extension_type_); header; header = find_extension(header->get_next_type()))
        header->write(writer);
    writer.flush();
    trace(get_size());
}

std::size_t KivpStructMessageHeader::read(IOFilter& filter) {
    *this = {};
    StructReader reader(filter, kSource);
    Fields io(kSource, reader);
    code(io);

    std::size_t size = kFixedSize;
    for (std::uint8_t type = first_extension_type_; type != 0;) {
        KivpStructExtensionHeader& header = add_received_extension(type);
        size += header.read(filter);
        type = header.get_next_type();
    }
    trace(size);
    return size;
}

KivpStructExtensionHeader& KivpStructMessageHeader::add_received_extension(std::uint8_t type) {
    // A kind that comes twice is as unexpected as an unknown one; refusing it also puts an end to the chain.
    KivpStructExtensionHeader* added = nullptr;
    for_each_slot(*this, [&]<class Header>(std::optional<Header>& slot) {
        if (type == Header::kType && !slot)
            added = &slot.emplace();
    });
    if (!added) {
        zelt_log_info(kSource, "Unexpected extension header : %u", type);
        throw KivpStructException(kSource);
    }
    return *added;
}

void KivpStructMessageHeader::trace(std::size_t size) const {
    const auto address = [](const auto& slot) -> const void* { return find_member(slot); };
    zelt_ilog_debug(kSource, "%zu[%02x00%04x][%08x][%p][%p][%p][%p][%p][%p]", size, kind_, length_low_,
                    first_extension_type_, address(jumbo_frame_), address(session_), address(reset_),
                    address(body_encoding_), address(operation_indicator_), address(message_sequence_));
}

}  // namespace _kiv::proto::msg::_struct::header

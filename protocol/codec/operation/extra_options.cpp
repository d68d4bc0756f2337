#include "protocol/codec/operation/extra_options.h"

#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using zelt::_rt::format_text;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

template <class Holder>
std::string address_field(const Holder& record) {
    return format_text("[%p]", static_cast<const void*>(find_member(record)));
}

}  // namespace

void KivpStructRemoteOperationExtraOptions::code(Fields& io) {
    io(flags_, Reserved{3});
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%02x]", flags_);
}

void KivpStructTransferFileRequestExtraOptions::code(Fields& io) {
    io(options1_, Reserved{6});
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%04x]%s", options1_, io.is_reading() ? "..." : "");
}

void KivpStructChangeAttributesExtraOptions::set_path(ByteView path) {
    assign_path(path);
    set_bits(flags2_, kPath, !path.empty());
}

void KivpStructChangeAttributesExtraOptions::set_path2(ByteView path) {
    assign_path2(path);
    set_bits(flags2_, kPath2, !path.empty());
}

void KivpStructChangeAttributesExtraOptions::set_extra(std::uint16_t length, std::uint32_t extra, std::uint32_t value,
                                                       const ExtraBytes& bytes) noexcept {
    extra_length_ = length;
    extra_ = extra;
    extra_value_ = value;
    extra_bytes_ = bytes;
    add_flags(kExtraFollows | kExtraSet);
}

void KivpStructChangeAttributesExtraOptions::code(Fields& io) {
    io(flags_, flags2_, Reserved{2});
    const std::size_t path_length = io.length_of(path_);
    const std::size_t path2_length = io.length_of(path2_);
    io(attributes_);
    io.bytes(path_, path_length);
    io.bytes(path2_, path2_length);
    if (has_flags(kExtraFollows))
        io(extra_length_, extra_, extra_value_, extra_bytes_);

    if (!io.is_sizing() && is_tracing()) {
        const auto& [first, second, third, fourth, fifth] = attributes_;
        const std::string fields = hex_fields(flags_, flags2_, path_, path2_, first, second, third, fourth, fifth,
                                              extra_length_, extra_, extra_value_);
        zelt_ilog_debug(kSource, "%s[%02x%02x...]%s", fields.c_str(), extra_bytes_[0], extra_bytes_[1],
                        io.is_reading() ? "..." : "");
    }
}

void KivpStructOperationExtraOptionsExtensionBody::create_options(std::uint8_t type) {
    if (transfer_ || change_attributes_ || remote_operation_)
        throw ZeltIllegalStateException(kSource);
    switch (type) {
    case options_type::kTransfer: transfer_.emplace(); break;
    case options_type::kChangeAttributes: change_attributes_.emplace(); break;
    case options_type::kRemoteOperation: remote_operation_.emplace(); break;
    default: throw ZeltIllegalArgumentException(kSource);
    }
    type_ = type;
}

void KivpStructOperationExtraOptionsExtensionBody::code(Fields& io) {
    io(type_, Reserved{3});
    if (io.is_reading())
        create_options(type_);

    if (change_attributes_)
        io(*change_attributes_);
    if (remote_operation_)
        io(*remote_operation_);
    if (transfer_) {
        io(*transfer_);
        // A newer peer may have added fields that are unknown here.
        if (io.is_reading())
            io.reader().skip(io.reader().remaining_after(get_pad_count()));
    }
}

std::string KivpStructOperationExtraOptionsExtensionBody::trace_fields(Direction) const {
    return hex_fields(type_) + address_field(change_attributes_) + address_field(remote_operation_) +
           address_field(transfer_);
}

void KivpStructFileRequestExtraOptionsExtensionBody::create_options(std::uint8_t type) {
    if (transfer_)
        throw ZeltIllegalStateException(kSource);
    if (type != options_type::kTransfer)
        throw ZeltIllegalArgumentException(kSource);
    transfer_.emplace();
    type_ = type;
}

KivpStructTransferFileRequestExtraOptions& KivpStructFileRequestExtraOptionsExtensionBody::ensure_transfer_options() {
    if (!transfer_)
        create_options(options_type::kTransfer);
    return *transfer_;
}

void KivpStructFileRequestExtraOptionsExtensionBody::code(Fields& io) {
    io(type_, Reserved{3});
    if (io.is_reading())
        create_options(type_);
    if (transfer_)
        io(*transfer_);
}

std::string KivpStructFileRequestExtraOptionsExtensionBody::trace_fields(Direction) const {
    return hex_fields(type_) + address_field(transfer_);
}

void KivpStructOperationExtraOptionsExtensionBundle::require_current(RecordTest test) const {
    if (!current_has(test))
        throw ZeltIllegalStateException(kSource);
}

KivpStructTransferExtraOptions& KivpStructOperationExtraOptionsExtensionBundle::get_current_transfer_options() {
    require_current(&Member::has_transfer_options);
    return bodies_.current()->get_transfer_options();
}

const KivpStructTransferExtraOptions& KivpStructOperationExtraOptionsExtensionBundle::get_current_transfer_options()
    const {
    return for_output(*this).get_current_transfer_options();
}

KivpStructChangeAttributesExtraOptions&
KivpStructOperationExtraOptionsExtensionBundle::get_current_change_attributes_options() {
    require_current(&Member::has_change_attributes_options);
    return bodies_.current()->get_change_attributes_options();
}

const KivpStructChangeAttributesExtraOptions&
KivpStructOperationExtraOptionsExtensionBundle::get_current_change_attributes_options() const {
    return for_output(*this).get_current_change_attributes_options();
}

KivpStructRemoteOperationExtraOptions&
KivpStructOperationExtraOptionsExtensionBundle::get_current_remote_operation_options() {
    require_current(&Member::has_remote_operation_options);
    return bodies_.current()->get_remote_operation_options();
}

const KivpStructRemoteOperationExtraOptions&
KivpStructOperationExtraOptionsExtensionBundle::get_current_remote_operation_options() const {
    return for_output(*this).get_current_remote_operation_options();
}

}  // namespace _kiv::proto::msg::_struct::body

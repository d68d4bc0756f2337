#pragma once

// Option records that may go with an operation or with one of its files. No operation here fills or interprets them.

#include "protocol/codec/bundle.h"
#include "protocol/codec/operation/transfer_options.h"

namespace _kiv::proto::msg::_struct::body {

/// Which record an extra options body holds.
namespace options_type {

inline constexpr std::uint8_t kTransfer = 1;
inline constexpr std::uint8_t kChangeAttributes = 10;
inline constexpr std::uint8_t kRemoteOperation = 79;

}  // namespace options_type

class KivpStructRemoteOperationExtraOptions final
    : public ValueStructure<"RemoteOperationExtraOptions", KivpStructRemoteOperationExtraOptions>,
      public FlagByte {
public:
    void code(Fields& io);
};

class KivpStructTransferFileRequestExtraOptions final
    : public ValueStructure<"TransferFileRequestExtraOptions", KivpStructTransferFileRequestExtraOptions> {
public:
    KIV_FIELD(std::uint16_t, get_options1, set_options1, options1_);
    KIV_BITS(std::uint16_t, has_options1, add_options1, remove_options1, options1_);

    void code(Fields& io);

private:
    std::uint16_t options1_ = 0;
};

/// Five attributes and two paths, which are always on the wire; the flags say which of them were set. `set_` sets
/// that flag, `store_` and `assign_` leave it alone.
class KivpStructChangeAttributesExtraOptions final
    : public ValueStructure<"ChangeAttributesExtraOptions", KivpStructChangeAttributesExtraOptions>,
      public FlagByte {
public:
    using ExtraBytes = std::array<std::uint8_t, 8>;

    // In the first flags byte.
    static constexpr std::uint8_t kAttribute1 = 0x80;
    static constexpr std::uint8_t kAttribute2 = 0x40;
    static constexpr std::uint8_t kAttribute3 = 0x20;
    static constexpr std::uint8_t kExtraFollows = 0x10;
    static constexpr std::uint8_t kExtraSet = 0x01;
    // In the second.
    static constexpr std::uint8_t kAttribute4 = 0x80;
    static constexpr std::uint8_t kPath = 0x40;
    static constexpr std::uint8_t kAttribute5 = 0x20;
    static constexpr std::uint8_t kPath2 = 0x10;

    KIV_FIELD(std::uint8_t, get_flags2, set_flags2, flags2_);
    KIV_BITS(std::uint8_t, has_flags2, add_flags2, remove_flags2, flags2_);

    KIV_STRING(get_path, get_path_length, path_);
    KIV_STRING(get_path2, get_path2_length, path2_);
    void assign_path(ByteView path) { path_ = zelt::copy_of(checked_string(kSource, path)); }
    void assign_path2(ByteView path) { path2_ = zelt::copy_of(checked_string(kSource, path)); }
    /// An empty path clears its flag.
    void set_path(ByteView path);
    void set_path2(ByteView path);

    KIV_FIELD(std::uint32_t, get_attribute1, store_attribute1, attributes_[0]);
    KIV_FIELD(std::uint32_t, get_attribute2, store_attribute2, attributes_[1]);
    KIV_FIELD(std::uint32_t, get_attribute3, store_attribute3, attributes_[2]);
    KIV_FIELD(std::uint32_t, get_attribute4, store_attribute4, attributes_[3]);
    KIV_FIELD(std::uint32_t, get_attribute5, store_attribute5, attributes_[4]);
    void set_attribute1(std::uint32_t value) noexcept { set_attribute(0, value, flags_, kAttribute1); }
    void set_attribute2(std::uint32_t value) noexcept { set_attribute(1, value, flags_, kAttribute2); }
    void set_attribute3(std::uint32_t value) noexcept { set_attribute(2, value, flags_, kAttribute3); }
    void set_attribute4(std::uint32_t value) noexcept { set_attribute(3, value, flags2_, kAttribute4); }
    void set_attribute5(std::uint32_t value) noexcept { set_attribute(4, value, flags2_, kAttribute5); }

    /// `length` is a plain value, not the length of anything on the wire.
    void set_extra(std::uint16_t length, std::uint32_t extra, std::uint32_t value, const ExtraBytes& bytes) noexcept;
    std::uint16_t get_extra_length() const noexcept { return extra_length_; }
    std::uint32_t get_extra() const noexcept { return extra_; }
    std::uint32_t get_extra_value() const noexcept { return extra_value_; }
    ExtraBytes get_extra_bytes() const noexcept { return extra_bytes_; }

    void code(Fields& io);

private:
    void set_attribute(std::size_t index, std::uint32_t value, std::uint8_t& flags, std::uint8_t flag) noexcept {
        attributes_[index] = value;
        set_bits(flags, flag);
    }

    std::uint8_t flags2_ = 0;
    std::uint16_t extra_length_ = 0;
    std::uint32_t extra_ = 0;
    std::uint32_t extra_value_ = 0;
    ExtraBytes extra_bytes_{};
    std::array<std::uint32_t, 5> attributes_{};
    Bytes path_;
    Bytes path2_;
};

/// One option record of a whole operation. Asking for a record that it does not hold is an internal error.
class KivpStructOperationExtraOptionsExtensionBody final
    : public Body<"OperationExtraOptions", body_type::kOperationExtraOptions, Length::kPadded, Trace::kPadOnWrite,
                  Complaint::kSize> {
public:
    KIV_FIELD(std::uint8_t, get_options_type, set_options_type, type_);
    /// Throws `ZeltIllegalStateException` when there is a record already, `ZeltIllegalArgumentException` for an unknown
    /// type.
    void create_options(std::uint8_t type);

    bool has_transfer_options() const noexcept { return bool(transfer_); }
    bool has_change_attributes_options() const noexcept { return bool(change_attributes_); }
    bool has_remote_operation_options() const noexcept { return bool(remote_operation_); }

    KivpStructTransferExtraOptions& get_transfer_options() { return required_member(kSource, transfer_); }
    const KivpStructTransferExtraOptions& get_transfer_options() const { return required_member(kSource, transfer_); }
    KivpStructChangeAttributesExtraOptions& get_change_attributes_options() {
        return required_member(kSource, change_attributes_);
    }
    const KivpStructChangeAttributesExtraOptions& get_change_attributes_options() const {
        return required_member(kSource, change_attributes_);
    }
    KivpStructRemoteOperationExtraOptions& get_remote_operation_options() {
        return required_member(kSource, remote_operation_);
    }
    const KivpStructRemoteOperationExtraOptions& get_remote_operation_options() const {
        return required_member(kSource, remote_operation_);
    }

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override;

    std::uint8_t type_ = 0;
    Boxed<KivpStructTransferExtraOptions> transfer_;
    Boxed<KivpStructChangeAttributesExtraOptions> change_attributes_;
    Boxed<KivpStructRemoteOperationExtraOptions> remote_operation_;
};

/// The option record of one file request.
class KivpStructFileRequestExtraOptionsExtensionBody final
    : public Body<"FileRequestExtraOptions", body_type::kFileRequestExtraOptions, Length::kPadded, Trace::kPadOnWrite,
                  Complaint::kSize> {
public:
    KIV_FIELD(std::uint8_t, get_options_type, set_options_type, type_);
    /// Fails as that of the operation's body does; the only type is `options_type::kTransfer`.
    void create_options(std::uint8_t type);
    KivpStructTransferFileRequestExtraOptions& ensure_transfer_options();

    bool has_transfer_options() const noexcept { return transfer_.has_value(); }
    KivpStructTransferFileRequestExtraOptions& get_transfer_options() { return required_member(kSource, transfer_); }
    const KivpStructTransferFileRequestExtraOptions& get_transfer_options() const {
        return required_member(kSource, transfer_);
    }

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override;

    std::uint8_t type_ = 0;
    std::optional<KivpStructTransferFileRequestExtraOptions> transfer_;
};

/// An operation's option records. The `get_current_..._options` throw `ZeltIllegalStateException` unless the current
/// body holds such a record.
class KivpStructOperationExtraOptionsExtensionBundle final
    : public BodyRun<"OperationExtraOptions", KivpStructOperationExtraOptionsExtensionBody> {
public:
    /// Creates the record of the current body, which is then reached through its `get_current_..._options`.
    KIV_SET(set_current_options_type, bodies_, create_options, std::uint8_t);
    KIV_GET(get_current_options_type, bodies_, get_options_type);
    void append_current_body() { bodies_.append_current(); }

    bool has_current_transfer_options() const noexcept { return current_has(&Member::has_transfer_options); }
    bool has_current_change_attributes_options() const noexcept {
        return current_has(&Member::has_change_attributes_options);
    }
    bool has_current_remote_operation_options() const noexcept {
        return current_has(&Member::has_remote_operation_options);
    }

    KivpStructTransferExtraOptions& get_current_transfer_options();
    const KivpStructTransferExtraOptions& get_current_transfer_options() const;
    KivpStructChangeAttributesExtraOptions& get_current_change_attributes_options();
    const KivpStructChangeAttributesExtraOptions& get_current_change_attributes_options() const;
    KivpStructRemoteOperationExtraOptions& get_current_remote_operation_options();
    const KivpStructRemoteOperationExtraOptions& get_current_remote_operation_options() const;

private:
    using Member = KivpStructOperationExtraOptionsExtensionBody;
    using RecordTest = bool (Member::*)() const noexcept;

    bool current_has(RecordTest test) const noexcept { return bodies_.current() && (bodies_.current()->*test)(); }
    void require_current(RecordTest test) const;
};

}  // namespace _kiv::proto::msg::_struct::body

#pragma once

#include <string>

#include "protocol/codec/accessors.h"
#include "protocol/codec/chain_byte.h"
#include "protocol/codec/fields.h"

namespace _kiv::proto::msg::_struct::header {

/// A fixed-size record behind the message header: chain byte, length in units of 4 bytes, fields.
class KivpStructExtensionHeader : public ChainByte {
public:
    static constexpr std::size_t kUnit = 4;

    virtual ~KivpStructExtensionHeader() = default;

    std::uint8_t get_type() const noexcept { return format_->type; }
    /// Throws `KivpStructException` for a code above 127.
    void set_next_type(std::uint8_t type);

    std::uint8_t get_length_units() const noexcept { return format_->length_units; }
    std::size_t get_size() const noexcept { return get_length_units() * kUnit; }

    void write(IOFilter& filter) const;
    void write(StructWriter& writer) const;
    std::size_t read(IOFilter& filter);

protected:
    struct Format {
        const char* source;
        std::uint8_t type;
        std::uint8_t length_units;
        const char* short_name;
        const char* write_tag = "";
        const char* read_tag = "";
    };

    explicit KivpStructExtensionHeader(const Format& format) noexcept : format_(&format) {}
    KivpStructExtensionHeader(const KivpStructExtensionHeader&) = default;
    KivpStructExtensionHeader& operator=(const KivpStructExtensionHeader&) = default;

    virtual void code(Fields& io) = 0;
    virtual std::string trace_fields() const = 0;

private:
    void trace(const char* tag) const;

    const Format* format_;
};

/// Bits 16 to 31 of a message length of 64 KiB or more.
class KivpStructJumboFrameExtensionHeader final : public KivpStructExtensionHeader {
public:
    static constexpr std::uint8_t kType = 1;
    static constexpr std::uint8_t kLengthUnits = 1;

    KivpStructJumboFrameExtensionHeader() noexcept : KivpStructExtensionHeader(kFormat) {}

    KIV_FIELD(std::uint16_t, get_length_high, set_length_high, length_high_);

private:
    static constexpr Format kFormat{"_kiv::proto::msg::_struct::header::KivpStructJumboFrameExtensionHeader",
                                    kType,
                                    kLengthUnits,
                                    "JMB_FRM",
                                    "JMB_FRM:send:",
                                    "JMB_FRM:recv:"};

    void code(Fields& io) override { io(length_high_); }
    std::string trace_fields() const override { return hex_fields(length_high_); }

    std::uint16_t length_high_ = 0;
};

/// Carried for peers that send it; nothing here sets or interprets it.
class KivpStructSessionExtensionHeader final : public KivpStructExtensionHeader {
public:
    static constexpr std::uint8_t kType = 2;
    static constexpr std::uint8_t kLengthUnits = 2;

    KivpStructSessionExtensionHeader() noexcept : KivpStructExtensionHeader(kFormat) {}

    KIV_FIELD(std::uint16_t, get_session_flags, set_session_flags, flags_);
    KIV_FIELD(std::uint32_t, get_session_value, set_session_value, value_);

private:
    static constexpr Format kFormat{"_kiv::proto::msg::_struct::header::KivpStructSessionExtensionHeader", kType,
                                    kLengthUnits, "SESS"};

    void code(Fields& io) override { io(flags_, value_); }
    std::string trace_fields() const override { return hex_fields(flags_, value_); }

    std::uint16_t flags_ = 0;
    std::uint32_t value_ = 0;
};

/// On an envelope: what was done to the message inside, and of which type that is.
class KivpStructBodyEncodingExtensionHeader final : public KivpStructExtensionHeader {
public:
    static constexpr std::uint8_t kType = 6;
    static constexpr std::uint8_t kLengthUnits = 2;
    static constexpr std::uint8_t kCompressed = 0x80;
    static constexpr std::uint8_t kEncrypted = 0x40;

    KivpStructBodyEncodingExtensionHeader() noexcept : KivpStructExtensionHeader(kFormat) {}

    KIV_BITS(std::uint8_t, has_encoding_flags, add_encoding_flags, remove_encoding_flags, flags_);
    std::uint8_t get_encoding_flags() const noexcept { return flags_; }
    KIV_FIELD(std::uint8_t, get_inner_message_type, set_inner_message_type, inner_type_);
    KIV_FIELD(std::uint32_t, get_secure_sequence, set_secure_sequence, sequence_);

private:
    static constexpr Format kFormat{"_kiv::proto::msg::_struct::header::KivpStructBodyEncodingExtensionHeader", kType,
                                    kLengthUnits, "body encoding"};

    void code(Fields& io) override { io(flags_, inner_type_, sequence_); }
    std::string trace_fields() const override { return hex_fields(flags_, inner_type_, sequence_); }

    std::uint8_t flags_ = 0;
    std::uint8_t inner_type_ = 0;
    std::uint32_t sequence_ = 0;
};

/// The operation that a message belongs to.
class KivpStructOperationIndicatorExtensionHeader final : public KivpStructExtensionHeader {
public:
    static constexpr std::uint8_t kType = 7;
    static constexpr std::uint8_t kLengthUnits = 1;

    KivpStructOperationIndicatorExtensionHeader() noexcept : KivpStructExtensionHeader(kFormat) {}

    KIV_FIELD(std::uint16_t, get_operation_id, set_operation_id, operation_id_);
    void clear_operation_id() noexcept { operation_id_ = 0; }

private:
    static constexpr Format kFormat{"_kiv::proto::msg::_struct::header::KivpStructOperationIndicatorExtensionHeader",
                                    kType, kLengthUnits, "OP_IND"};

    void code(Fields& io) override { io(operation_id_); }
    std::string trace_fields() const override { return hex_fields(operation_id_); }

    std::uint16_t operation_id_ = 0;
};

/// The place of a message among those that are spread over bonded channels.
class KivpStructMessageSequenceExtensionHeader final : public KivpStructExtensionHeader {
public:
    static constexpr std::uint8_t kType = 8;
    static constexpr std::uint8_t kLengthUnits = 3;

    KivpStructMessageSequenceExtensionHeader() noexcept : KivpStructExtensionHeader(kFormat) {}

    KIV_FIELD(std::uint32_t, get_sequence, set_sequence, sequence_);
    KIV_FIELD(std::uint32_t, get_sequence_aux, set_sequence_aux, sequence_aux_);

private:
    static constexpr Format kFormat{"_kiv::proto::msg::_struct::header::KivpStructMessageSequenceExtensionHeader",
                                    kType,
                                    kLengthUnits,
                                    "MSG_SEQ_EXT",
                                    "",
                                    "MSG_SEQ_EXT:recv:"};

    void code(Fields& io) override { io(Reserved{2}, sequence_, sequence_aux_); }
    std::string trace_fields() const override { return hex_fields(sequence_, sequence_aux_); }

    std::uint32_t sequence_ = 0;
    std::uint32_t sequence_aux_ = 0;
};

/// The reason of a signal.
class KivpStructResetExtensionHeader final : public KivpStructExtensionHeader {
public:
    static constexpr std::uint8_t kType = 127;
    static constexpr std::uint8_t kLengthUnits = 1;

    KivpStructResetExtensionHeader() noexcept : KivpStructExtensionHeader(kFormat) {}

    KIV_FIELD(Reason, get_reason, set_reason, reason_);

private:
    static constexpr Format kFormat{"_kiv::proto::msg::_struct::header::KivpStructResetExtensionHeader", kType,
                                    kLengthUnits, "RST_EXT"};

    void code(Fields& io) override { io(reason_); }
    std::string trace_fields() const override { return hex_fields(reason_); }

    Reason reason_ = reason::kNone;
};

}  // namespace _kiv::proto::msg::_struct::header

#pragma once

// The small bodies that steer an operation.

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// Ends an operation.
class KivpStructFinExtensionBody final
    : public Body<"Fin", body_type::kFin, Length::kOneUnit, Trace::kPlain, Complaint::kInternalError> {
public:
    KIV_BITS(std::uint8_t, has_fin_flags, add_fin_flags, remove_fin_flags, flags_);
    void set_fin_flags(std::uint8_t flags) noexcept { flags_ = flags; }
    KIV_FIELD(std::uint16_t, get_fin_code, set_fin_code, code_);

private:
    void code(Fields& io) override { io(flags_, Reserved{1}, code_); }
    std::string trace_fields(Direction) const override { return hex_fields(flags_, code_); }

    std::uint8_t flags_ = 0;
    std::uint16_t code_ = 0;
};

/// Names the operation that a request belongs to.
class KivpStructOperationIndicatorExtensionBody final
    : public Body<"OperationIndicator", body_type::kOperationIndicator, Length::kOneUnit, Trace::kPlain,
                  Complaint::kInternalError>,
      public FlagByte {
public:
    KIV_FIELD(std::uint8_t, get_operation_type, set_operation_type, type_);
    KIV_FIELD(std::uint16_t, get_operation_id, set_operation_id, id_);

private:
    void code(Fields& io) override { io(flags_, type_, id_); }
    std::string trace_fields(Direction) const override { return hex_fields(type_, id_); }

    std::uint8_t type_ = 0;
    std::uint16_t id_ = 0;
};

/// An operation's option bits. Unlike nearly everything else on the wire they are little-endian.
class KivpStructOperationOptionsExtensionBody final
    : public Body<"OperationOptions", body_type::kOperationOptions, Length::kOneUnit, Trace::kPlain,
                  Complaint::kInternalError> {
public:
    KIV_FIELD(std::uint32_t, get_options, set_options, options_);

private:
    void code(Fields& io) override { io.little_endian(options_); }
    std::string trace_fields(Direction) const override { return hex_fields(options_); }

    std::uint32_t options_ = 0;
};

/// Reports on one module of an operation.
class KivpStructOperationModuleControlExtensionBody final
    : public Body<"OperationModuleControl", body_type::kOperationModuleControl, Length::kPadded, Trace::kPadOnWrite>,
      public FlagByte {
public:
    static constexpr std::uint8_t kExtended = 0x80;
    static constexpr std::uint8_t kModuleFinished = 0x40;

    KIV_FIELD(std::uint8_t, get_module_type, set_module_type, type_);
    KIV_FIELD(std::uint16_t, get_module_id, set_module_id, id_);

private:
    void code(Fields& io) override {
        io(flags_, type_, id_);
        if (has_flags(kExtended))
            io(extension_words_);
    }
    std::string trace_fields(Direction) const override { return hex_fields(flags_, type_, id_); }

    std::uint8_t type_ = 0;
    std::uint16_t id_ = 0;
    std::array<std::uint32_t, 2> extension_words_{};
};

/// Asks for a run without file I/O, over so many files of such a size. Once extended, it stays so.
class KivpStructNoApplicationIOExtensionBody final
    : public Body<"NoApplicationIO", body_type::kNoApplicationIO, Length::kIgnored, Trace::kPlain>,
      public FlagByte {
public:
    KivpStructNoApplicationIOExtensionBody() = default;
    explicit KivpStructNoApplicationIOExtensionBody(bool extended) : extended_(extended) {}

    KIV_FIELD(std::uint32_t, get_file_count, set_file_count, file_count_);
    KIV_FIELD(std::uint64_t, get_file_size, set_file_size, file_size_);
    void assign_file_spec(std::uint32_t file_count, std::uint64_t file_size) noexcept {
        file_count_ = file_count;
        file_size_ = file_size;
    }

    void set_extended() noexcept { extended_ = true; }
    void add_flags(std::uint8_t bits) noexcept {
        FlagByte::add_flags(bits);
        extended_ = extended_ || bits != 0;
    }
    std::uint32_t get_extension_value() const noexcept { return extension_value_; }
    void set_extension_value(std::uint32_t value) noexcept {
        extension_value_ = value;
        extended_ = true;
    }

private:
    static constexpr std::size_t kExtendedSize = 24;

    void code(Fields& io) override {
        if (io.is_reading())
            extended_ = get_length_bytes() == kExtendedSize;
        io(file_count_, file_size_);
        if (extended_)
            io(flags_, Reserved{3}, extension_value_);
    }
    std::string trace_fields(Direction) const override {
        return hex_fields(file_count_, file_size_) + (extended_ ? hex_fields(flags_, extension_value_) : "");
    }

    bool extended_ = false;
    std::uint32_t file_count_ = 0;
    std::uint32_t extension_value_ = 0;
    std::uint64_t file_size_ = 0;
};

/// Why the sender gives up on a session, an operation or one file.
class KivpStructAbortExtensionBody final : public Body<"Abort", body_type::kAbort, Length::kIgnored, Trace::kPlain> {
public:
    KIV_FIELD(Reason, get_reason, set_reason, reason_);

private:
    void code(Fields& io) override { io(reason_, Reserved{2}); }
    std::string trace_fields(Direction direction) const override {
        return hex_fields(reason_) + (direction == Direction::kRead ? "\n" : "");
    }

    Reason reason_ = reason::kNone;
};

/// Why a request failed.
class KivpStructErrorExtensionBody final : public Body<"Error", body_type::kError, Length::kIgnored, Trace::kPlain> {
public:
    KIV_FIELD(Reason, get_error_code, set_error_code, code_);

private:
    void code(Fields& io) override { io(code_, Reserved{2}); }
    std::string trace_fields(Direction) const override { return hex_fields(code_); }

    Reason code_ = reason::kNone;
};

}  // namespace _kiv::proto::msg::_struct::body

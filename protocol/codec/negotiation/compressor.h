#pragma once

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// What a compression offer and its answer both hold.
class CompressorFields : public FlagByte {
public:
    static constexpr std::uint8_t kCompressHeader = 0x80;
    static constexpr std::uint8_t kCompressContent = 0x40;
    /// The only algorithm; 0 is none.
    static constexpr std::uint8_t kDeflate = 0x80;
    /// Levels are a set: bit 0 is the library's default, bit n + 1 is level n.
    static constexpr std::uint16_t kAllLevels = 0x07FF;

    std::uint8_t get_algorithm() const noexcept { return algorithm_; }
    std::uint16_t get_level() const noexcept { return levels_; }

protected:
    /// `subject` is how the exception's text names the body.
    void set_checked(zelt::_rt::Origin origin, const char* subject, std::uint8_t algorithm, std::uint16_t levels);

    std::uint8_t algorithm_ = 0;
    std::uint16_t levels_ = 0;
};

/// The compression that the client accepts. A value out of range throws `KivpStructException`, be it set or read.
class KivpStructCompressorExtensionBody final
    : public Body<"Compressor", body_type::kCompressor, Length::kIgnored, Trace::kPlain>,
      public CompressorFields {
public:
    void set_algorithm_and_level(std::uint8_t algorithm, std::uint16_t levels) {
        set_checked(kSource, "compressor extension body", algorithm, levels);
    }

private:
    void code(Fields& io) override {
        io(flags_, algorithm_, levels_);
        if (io.is_reading())
            set_algorithm_and_level(algorithm_, levels_);
    }
    std::string trace_fields(Direction) const override { return hex_fields(algorithm_, levels_); }
};

/// The server's choice. Only `set_algorithm_and_level` checks its values.
class KivpStructCompressorResponseExtensionBody final
    : public Body<"CompressorResponse", body_type::kCompressorResponse, Length::kIgnored, Trace::kPlain>,
      public CompressorFields {
public:
    void set_algorithm_and_level(std::uint8_t algorithm, std::uint16_t levels) {
        set_checked(kSource, "compressor response extension body", algorithm, levels);
    }
    void assign_algorithm_and_level(std::uint8_t algorithm, std::uint16_t levels) noexcept {
        algorithm_ = algorithm;
        levels_ = levels;
    }

private:
    void code(Fields& io) override { io(flags_, algorithm_, levels_); }
    std::string trace_fields(Direction) const override { return hex_fields(algorithm_, levels_); }
};

}  // namespace _kiv::proto::msg::_struct::body

#pragma once

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// The oldest and the newest protocol version that the sender accepts, each as in the protocol header.
class KivpStructProtocolVersionExtensionBody final
    : public Body<"ProtocolVersion", body_type::kProtocolVersion, Length::kOneUnit> {
public:
    bool has_lowest_version() const noexcept { return has_bits(flags_, kLowest); }
    std::uint8_t get_lowest_version() const noexcept { return lowest_; }
    void set_lowest_version(std::uint8_t version) noexcept { set_bound(lowest_, kLowest, version); }
    void clear_lowest_version() noexcept { set_bound(lowest_, kLowest, std::nullopt); }

    bool has_highest_version() const noexcept { return has_bits(flags_, kHighest); }
    std::uint8_t get_highest_version() const noexcept { return highest_; }
    void set_highest_version(std::uint8_t version) noexcept { set_bound(highest_, kHighest, version); }
    void clear_highest_version() noexcept { set_bound(highest_, kHighest, std::nullopt); }

private:
    static constexpr std::uint8_t kLowest = 0x80;
    static constexpr std::uint8_t kHighest = 0x40;

    void set_bound(std::uint8_t& field, std::uint8_t flag, std::optional<std::uint8_t> version) noexcept {
        field = version.value_or(0);
        set_bits(flags_, flag, version.has_value());
    }
    void code(Fields& io) override { io(flags_, Reserved{1}, lowest_, highest_); }

    std::uint8_t flags_ = 0;
    std::uint8_t lowest_ = 0;
    std::uint8_t highest_ = 0;
};

}  // namespace _kiv::proto::msg::_struct::body

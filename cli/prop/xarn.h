#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/prop/property.h"

namespace _kiv::_cli::_common::prop {

/// The tuning of the Xarn transport: one value at a time, or `PORT:CONG:SNDBUF:RCVBUF:MSS`, the only form that gives it
/// a port. "D" or "DEFAULT" stands for a value's default.
class KivCLIXarnProperty final : public ConcreteProperty<KivCLIXarnProperty> {
public:
    static constexpr std::uint16_t kDefaultPort = 65520;
    static constexpr std::int64_t kDefaultSendingBufferSize = 8 << 20;
    static constexpr std::int64_t kDefaultReceivingBufferSize = 16 << 20;
    static constexpr std::int32_t kNoFixedMss = -1;

    using ConcreteProperty::ConcreteProperty;

    /// False when the transport is to choose.
    bool has_cong_control() const noexcept { return !cong_control_.empty(); }
    const std::string& get_cong_control() const noexcept { return cong_control_; }
    bool has_port() const noexcept { return port_.has_value(); }
    std::uint16_t get_port() const;
    std::int64_t get_sending_buffer_size() const noexcept { return sending_buffer_size_; }
    std::int64_t get_receiving_buffer_size() const noexcept { return receiving_buffer_size_; }
    std::int32_t get_mss() const noexcept { return mss_; }

    void set_port(std::string_view text);
    void set_cong_control(std::string_view text);
    void set_sending_buffer_size(std::string_view text);
    void set_receiving_buffer_size(std::string_view text);
    void set_mss(std::string_view text);

private:
    void take_text(std::string_view text) override;

    std::string cong_control_;
    std::optional<std::uint16_t> port_;
    std::int64_t sending_buffer_size_ = kDefaultSendingBufferSize;
    std::int64_t receiving_buffer_size_ = kDefaultReceivingBufferSize;
    std::int32_t mss_ = kNoFixedMss;
};

}  // namespace _kiv::_cli::_common::prop

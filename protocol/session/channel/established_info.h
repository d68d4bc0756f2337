#pragma once

#include <cstdint>
#include <string>

namespace _kiv::proto {

/// The channels that a session has established over one kind of transport, for the summary of a run.
class KivpProtocolChannelsEstablishedInfo {
public:
    /// Whether the primary channel is among them.
    bool is_primary() const noexcept { return primary_; }
    void set_primary(bool primary) noexcept { primary_ = primary; }

    std::uint32_t get_count() const noexcept { return count_; }
    void add_channel() noexcept { ++count_; }

    /// How the first of them describes its transport.
    std::string& get_name() noexcept { return name_; }
    const std::string& get_name() const noexcept { return name_; }

private:
    bool primary_ = false;
    std::uint32_t count_ = 0;
    std::string name_;
};

}  // namespace _kiv::proto

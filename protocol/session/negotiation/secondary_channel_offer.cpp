#include "protocol/session/negotiation/secondary_channel_offer.h"

#include <limits>

#include "protocol/messages/session/response.h"

namespace _kiv::proto {
namespace {

using Option = msg::_struct::body::KivpStructSecondaryChannelOption;

constexpr std::uint8_t kTcp = 0x01;
constexpr std::uint8_t kWs = 0x02;
constexpr std::uint8_t kWss = 0x04;
constexpr std::uint8_t kXarn = Option::kHasValue2;

std::uint16_t port_after(std::uint16_t port) noexcept {
    return port == std::numeric_limits<std::uint16_t>::max() ? 1 : static_cast<std::uint16_t>(port + 1);
}

Option option_for(const SecondaryChannelAddress& address) {
    Option option;
    option.set_value1(address.port);
    option.add_flags(static_cast<std::uint8_t>((address.tcp ? kTcp : 0) | (address.ws ? kWs : 0) |
                                               (address.wss ? kWss : 0) | (address.xarn ? kXarn : 0)));
    if (address.xarn)
        option.set_value2(address.xarn_port);
    if (!address.hostname.empty())
        option.set_data(zelt::bytes_of(address.hostname));
    return option;
}

SecondaryChannelAddress address_at(const msg::KivpResponseMessage& response, std::size_t index) {
    const auto has = [&](std::uint8_t flag) {
        return response.has_session_properties_secondary_channel_option_flags(index, flag);
    };
    return {
        .port = response.get_session_properties_secondary_channel_option_value1(index),
        .tcp = has(kTcp),
        .xarn = has(kXarn),
        .xarn_port = response.get_session_properties_secondary_channel_option_value2(index),
        .wss = has(kWss),
        .ws = has(kWs),
        .hostname = std::string(zelt::text_of(response.get_session_properties_secondary_channel_option_path(index))),
    };
}

}  // namespace

SecondaryChannelOffer SecondaryChannelOffer::plan(
    std::span<const KivpSessionSecondaryChannelServiceProperties> services) {
    SecondaryChannelOffer offer;
    for (const auto& service : services) {
        SecondaryChannelAddress address = service.address;
        for (unsigned channel = 0; channel < service.mcd; ++channel) {
            if (channel > 0 || &service != &services.front())
                offer.channels.push_back(address);
            if (service.multi_port && address.xarn) {
                address.port = port_after(address.port);
                address.xarn_port = port_after(address.xarn_port);
            }
        }
    }
    if (!offer.channels.empty())
        offer.identifier = KivpSessionIdentifier::generate();
    return offer;
}

SecondaryChannelOffer SecondaryChannelOffer::read(const msg::KivpResponseMessage& response) {
    SecondaryChannelOffer offer;
    for (std::size_t i = 0; i < response.get_session_properties_secondary_channel_option_count(); ++i)
        offer.channels.push_back(address_at(response, i));
    if (!offer.channels.empty())
        offer.identifier.emplace(response.get_session_properties_data());
    return offer;
}

void SecondaryChannelOffer::write(msg::KivpResponseMessage& response) const {
    if (!identifier)
        return;
    response.set_session_properties_data(identifier->get_bytes());
    for (const SecondaryChannelAddress& address : channels)
        response.add_session_properties_secondary_channel_option(option_for(address));
}

}  // namespace _kiv::proto

#include "product/services/accounts/name_pattern.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include <boost/regex.hpp>

#include "product/services/address_utility.h"
#include "product/services/util/wildcard.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::util {
namespace {

using transport::KivtUtility;
using zelt::Bytes;
using zelt::ByteView;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::util::KivuUnixUserGroupNamePattern";
constexpr char kListSource[] = "_kiv::util::KivuUnixUserGroupNamePatternList";

/// All zero for bytes of the other family.
template <class Address>
Address as(ByteView bytes) noexcept {
    Address address{};
    if (bytes.size() == sizeof address)
        std::memcpy(&address, bytes.data(), sizeof address);
    return address;
}

std::string address_text(ByteView address) {
    if (address.size() == sizeof(in_addr))
        return KivtUtility::inet_addr_to_text(as<in_addr>(address));
    return address.size() == sizeof(in6_addr) ? KivtUtility::inet6_addr_to_text(as<in6_addr>(address)) : "";
}

Bytes parse_address(const std::string& text) {
    const bool is_v4 = KivtUtility::parse_inet_addr(text).has_value();
    if (!is_v4 && !KivtUtility::parse_inet6_addr(text))
        throw ZeltIllegalArgumentException(kSource);
    Bytes address(is_v4 ? sizeof(in_addr) : sizeof(in6_addr));
    if (inet_pton(is_v4 ? AF_INET : AF_INET6, text.c_str(), address.data()) != 1)
        throw ZeltIllegalArgumentException(kSource);
    return address;
}

Bytes parse_mask(std::string_view prefix, std::size_t address_size) {
    const std::size_t address_bits = address_size * 8;
    std::size_t bits = address_bits;
    if (!prefix.empty()) {
        const auto [end, error] = std::from_chars(prefix.begin(), prefix.end(), bits);
        if (error != std::errc() || end != prefix.end() || bits > address_bits)
            throw ZeltIllegalArgumentException(kSource);
    }
    Bytes mask(address_size);
    for (std::size_t bit = 0; bit < bits; ++bit)
        mask[bit / 8] |= static_cast<std::uint8_t>(0x80 >> bit % 8);
    return mask;
}

}  // namespace

struct KivuUnixUserGroupNamePattern::Expression {
    boost::regex regex;
};

bool KivuUnixUserGroupNamePattern::Network::includes(ByteView peer) const {
    if (address.empty())
        return true;
    if (peer.size() != address.size())
        return false;
    if (peer.size() == sizeof(in_addr))
        return KivtUtility::include_inet_addr(as<in_addr>(address), as<in_addr>(mask), as<in_addr>(peer));
    return KivtUtility::include_inet6_addr(as<in6_addr>(address), as<in6_addr>(mask), as<in6_addr>(peer));
}

void KivuUnixUserGroupNamePattern::set(std::string name, std::string host) {
    Network network = setup_netmask(host);
    expression_ = setup_regex(name);
    network_ = std::move(network);
    name_ = std::move(name);
    host_ = std::move(host);
}

auto KivuUnixUserGroupNamePattern::setup_regex(const std::string& name) -> std::shared_ptr<const Expression> {
    const std::string text = driver::wildcard_to_regex(name);
    zelt_log_debug(kSource, "setup_regex : %s", text.c_str());
    try {
        return std::make_shared<Expression>(Expression{boost::regex(text)});
    } catch (const boost::regex_error& error) {
        throw ZeltIllegalArgumentException(kSource, error.what());
    }
}

auto KivuUnixUserGroupNamePattern::setup_netmask(const std::string& host) -> Network {
    if (host.empty())
        return {};
    zelt_log_debug(kSource, "setup_netmask cidr %s", host.c_str());

    const std::size_t slash = host.find('/');
    const std::string address = host.substr(0, slash);
    std::string prefix;
    if (slash != host.npos) {
        prefix = host.substr(slash + 1);
        zelt_log_debug(kSource, "setup_netmask addr %s", address.c_str());
    }

    Network network;
    network.address = parse_address(address);
    network.mask = parse_mask(prefix, network.address.size());
    zelt_log_debug(kSource, "setup_netmask cidr : %s [%s, %s]", host.c_str(), address.c_str(), prefix.c_str());
    return network;
}

bool KivuUnixUserGroupNamePattern::matches(const std::string& name, ByteView address) const {
    return expression_ && boost::regex_match(name, expression_->regex) && network_.includes(address);
}

bool KivuUnixUserGroupNamePattern::matches_with_host_network(const std::string& name, ByteView address) const {
    const bool result = matches(name, address);
    if (has_host())
        zelt_log_debug(kSource, "matches_with_host_network %d, cond=%s, input=%s@%s", result, to_text().c_str(),
                       name.c_str(), address_text(address).c_str());
    else
        zelt_log_debug(kSource, "matches : %d, cond=%s, input=%s", result, to_text().c_str(), name.c_str());
    return result;
}

std::string KivuUnixUserGroupNamePattern::to_text() const {
    return has_host() ? name_ + '@' + host_ : name_;
}

void KivuUnixUserGroupNamePattern::print() const {
    const auto v4 = [](ByteView bytes) { return KivtUtility::inet_addr_to_text(as<in_addr>(bytes)); };
    const auto v6 = [](ByteView bytes) { return KivtUtility::inet6_addr_to_text(as<in6_addr>(bytes)); };
    zelt_log_debug(kSource, "print address_v4 %s", v4(network_.address).c_str());
    zelt_log_debug(kSource, "print netmask_v4 %s", v4(network_.mask).c_str());
    zelt_log_debug(kSource, "print address_v6 %s", v6(network_.address).c_str());
    zelt_log_debug(kSource, "print netmask_v6 %s", v6(network_.mask).c_str());
}

void KivuUnixUserGroupNamePatternList::set_host_allowed(bool allowed) {
    if (!is_empty())
        throw ZeltIllegalStateException(kListSource);
    host_allowed_ = allowed;
}

void KivuUnixUserGroupNamePatternList::add(KivuUnixUserGroupNamePattern pattern) {
    if (pattern.has_host() && !host_allowed_)
        throw ZeltIllegalArgumentException(kListSource);
    patterns_.push_back(std::move(pattern));
}

void KivuUnixUserGroupNamePatternList::add_all(const KivuUnixUserGroupNamePatternList& other) {
    // By index, since `other` may be this list.
    for (std::size_t i = 0, count = other.size(); i < count; ++i)
        add(other.patterns_[i]);
}

void KivuUnixUserGroupNamePatternList::add_text(std::string_view text) {
    const std::size_t at = host_allowed_ ? text.find('@') : text.npos;
    add({std::string(text.substr(0, at)), at == text.npos ? "" : std::string(text.substr(at + 1))});
}

void KivuUnixUserGroupNamePatternList::clear() noexcept {
    patterns_.clear();
    cursor_.reset();
}

bool KivuUnixUserGroupNamePatternList::matches(const std::string& name, ByteView address) const {
    return std::ranges::any_of(patterns_,
                               [&](const auto& pattern) { return pattern.matches_with_host_network(name, address); });
}

std::string KivuUnixUserGroupNamePatternList::to_text() const {
    std::string text;
    for (const auto& pattern : patterns_)
        text += (&pattern == patterns_.data() ? "" : " ") + pattern.to_text();
    return text;
}

bool KivuUnixUserGroupNamePatternList::has_next() const {
    if (!cursor_)
        throw ZeltIllegalStateException(kListSource);
    return *cursor_ < patterns_.size();
}

const KivuUnixUserGroupNamePattern& KivuUnixUserGroupNamePatternList::next() {
    if (!has_next())
        throw ZeltIllegalStateException(kListSource);
    return patterns_[(*cursor_)++];
}

}  // namespace _kiv::util

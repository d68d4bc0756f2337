#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/bytes.h"

namespace _kiv::util {

/// A wildcard for user or group names, perhaps restricted to peers in one network: "adm*", "ops@10.0.0.0/8".
/// Addresses are in network order: 4 bytes, 16 or none.
class KivuUnixUserGroupNamePattern {
public:
    KivuUnixUserGroupNamePattern() = default;
    KivuUnixUserGroupNamePattern(std::string name, std::string host) { set(std::move(name), std::move(host)); }

    /// `host` is empty, an address, or a network in CIDR form. Throws `ZeltIllegalArgumentException`, with nothing
    /// changed, for any other host and for a name with an unclosed bracket.
    void set(std::string name, std::string host);
    bool has_host() const noexcept { return !host_.empty(); }

    bool matches(const std::string& name, zelt::ByteView address) const;
    /// The same, with a line in the DEBUG log.
    bool matches_with_host_network(const std::string& name, zelt::ByteView address) const;

    std::string to_text() const;
    void print() const;

private:
    struct Expression;
    struct Network {
        zelt::Bytes address;  ///< Empty: any peer.
        zelt::Bytes mask;

        bool includes(zelt::ByteView peer) const;
    };

    static std::shared_ptr<const Expression> setup_regex(const std::string& name);
    static Network setup_netmask(const std::string& host);

    std::string name_;
    std::string host_;
    Network network_;
    std::shared_ptr<const Expression> expression_;
};

/// Patterns in the order they were added.
class KivuUnixUserGroupNamePatternList {
public:
    /// Whether patterns may name a host. Throws `ZeltIllegalStateException` once the list has a pattern.
    void set_host_allowed(bool allowed);
    bool is_host_allowed() const noexcept { return host_allowed_; }

    /// Throws `ZeltIllegalArgumentException` for a host that is not allowed.
    void add(KivuUnixUserGroupNamePattern pattern);
    void add_all(const KivuUnixUserGroupNamePatternList& other);
    /// Where hosts are not allowed, an "@" is part of the name.
    void add_text(std::string_view text);
    void clear() noexcept;

    std::size_t size() const noexcept { return patterns_.size(); }
    bool is_empty() const noexcept { return patterns_.empty(); }

    bool matches(const std::string& name, zelt::ByteView address = {}) const;
    std::string to_text() const;

    /// Starts an iteration. `has_next` and `next` throw `ZeltIllegalStateException` without one, `next` at its end too.
    void begin() noexcept { cursor_ = 0; }
    bool has_next() const;
    const KivuUnixUserGroupNamePattern& next();

private:
    bool host_allowed_ = false;
    std::vector<KivuUnixUserGroupNamePattern> patterns_;
    std::optional<std::size_t> cursor_;
};

}  // namespace _kiv::util

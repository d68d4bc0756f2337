#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "product/services/attributes/rule_list.h"
#include "product/services/ipc/shared_data.h"
#include "runtime/core/strings.h"

namespace zelt::io {
class ZeltFileAttributes;
}

namespace _kiv::util {

/// One rule `FROM:TO` that turns another host's owner or group into one of ours. FROM is "*", a number, a range of
/// numbers, a name, a wildcard pattern, or empty for whoever has no name; TO is a number or a name.
class KivuUnixOwnerGroupMap : public ipc::KivInterProcessSharedData {
public:
    static constexpr std::uint16_t kOwner = 0x8000;
    static constexpr std::uint16_t kGroup = 0x4000;

    struct Range {
        std::uint64_t low;
        std::uint64_t high;
    };

    static bool is_number(std::string_view text) noexcept;

    /// Throws `ZeltIllegalArgumentException` for a rule without a colon and for a pattern that does not compile.
    void parse(std::string_view rule);
    void set_from(std::string_view from);
    void set_to(std::string_view to) { to_ = to; }
    const std::string& get_from() const noexcept { return from_; }
    const std::string& get_to() const noexcept { return to_; }

    std::uint16_t get_flags() const noexcept { return flags_; }
    void set_flags(std::uint16_t flags) noexcept { flags_ = flags; }
    bool has_flags(std::uint16_t flags) const noexcept { return (flags_ & flags) == flags; }

    bool is_any() const noexcept { return from_ == "*"; }
    bool is_from_empty() const noexcept { return from_.empty(); }
    bool has_wildcard() const noexcept { return !is_any() && from_.find_first_of("*?") != std::string::npos; }
    std::optional<Range> parse_range() const noexcept;
    bool is_range() const noexcept { return parse_range().has_value(); }
    std::uint64_t get_range_low() const { return range().low; }
    std::uint64_t get_range_high() const { return range().high; }

    std::string to_string() const;

    /// True when the rule matched and changed the attributes.
    virtual bool apply(zelt::io::ZeltFileAttributes& attributes, bool empty_matches_all) const = 0;

protected:
    explicit KivuUnixOwnerGroupMap(std::uint16_t flags) : flags_(flags) {}

    bool matches(std::uint32_t id, const std::string& name, bool empty_matches_all) const;
    /// Nothing when TO is a name.
    std::optional<std::uint32_t> to_id() const noexcept;

private:
    struct Pattern;

    Range range() const;
    static std::shared_ptr<const Pattern> setup_regex_from(std::string_view from);

    std::uint16_t flags_;
    std::string from_;
    std::string to_;
    std::shared_ptr<const Pattern> pattern_;
};

class KivuUnixOwnerMap final : public ipc::RefusesTransfer<"_kiv::util::KivuUnixOwnerMap", KivuUnixOwnerGroupMap> {
public:
    KivuUnixOwnerMap() : RefusesTransfer(kOwner) {}
    bool apply(zelt::io::ZeltFileAttributes& attributes, bool empty_matches_all) const override;
};

class KivuUnixGroupMap final : public ipc::RefusesTransfer<"_kiv::util::KivuUnixGroupMap", KivuUnixOwnerGroupMap> {
public:
    KivuUnixGroupMap() : RefusesTransfer(kGroup) {}
    bool apply(zelt::io::ZeltFileAttributes& attributes, bool empty_matches_all) const override;
};

/// Rules separated by commas. An empty one ends the text.
template <class Map>
class KivuUnixOwnerGroupMapsParser final : public RuleParser<Map, "_kiv::util::KivuUnixOwnerGroupMapsParser"> {
public:
    using KivuUnixOwnerGroupMapsParser::RuleParser::RuleParser;

    static Map parse_one(std::string_view rule) {
        Map map;
        map.parse(rule);
        return map;
    }

private:
    std::optional<Map> parse_next(std::string_view& rest) override {
        std::string_view rule;
        zelt::_rt::zelt_strsep_any(rest, ",", rule);
        return rule.empty() ? std::nullopt : std::optional(parse_one(rule));
    }
};

template <class Map>
using KivuUnixOwnerGroupMapList =
    RuleList<Map, KivuUnixOwnerGroupMapsParser<Map>, "_kiv::util::KivuUnixOwnerGroupMapList">;
using KivuUnixOwnerMapList = KivuUnixOwnerGroupMapList<KivuUnixOwnerMap>;
using KivuUnixGroupMapList = KivuUnixOwnerGroupMapList<KivuUnixGroupMap>;

/// `OWNER[:GROUP]` as chown takes it, and the map texts that send every file there.
class KivuUnixOwnerGroupSpecifier {
public:
    KivuUnixOwnerGroupSpecifier() = default;
    explicit KivuUnixOwnerGroupSpecifier(std::string_view text) { parse(text); }

    static void validate(std::string_view text) { KivuUnixOwnerGroupSpecifier().parse(text); }
    void parse(std::string_view text);

    std::string to_owner_map_text() const { return owner_.empty() ? "" : "*:" + owner_; }
    std::string to_group_map_text() const { return group_.empty() ? "" : "*:" + group_; }

private:
    std::string owner_;
    std::string group_;
};

}  // namespace _kiv::util

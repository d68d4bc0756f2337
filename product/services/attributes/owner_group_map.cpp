#include "product/services/attributes/owner_group_map.h"

#include <charconv>

#include <boost/regex.hpp>

#include "product/services/util/wildcard.h"
#include "runtime/core/std/log.h"
#include "runtime/io/file_attributes.h"

namespace _kiv::util {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::io::ZeltFileAttributes;

constexpr char kSource[] = "_kiv::util::KivuUnixOwnerGroupMap";
constexpr auto kNowhere = std::string_view::npos;
constexpr std::size_t kMaxTextLength = 99;

/// Digits too many to hold stand for the largest number.
std::uint64_t number_of(std::string_view digits) {
    std::uint64_t number = UINT64_MAX;
    std::from_chars(digits.begin(), digits.end(), number);
    return number;
}

}  // namespace

struct KivuUnixOwnerGroupMap::Pattern {
    boost::regex regex;
};

bool KivuUnixOwnerGroupMap::is_number(std::string_view text) noexcept {
    return !text.empty() && text.find_first_not_of("0123456789") == kNowhere;
}

void KivuUnixOwnerGroupMap::parse(std::string_view rule) {
    const std::size_t colon = rule.find(':');
    if (colon == kNowhere)
        throw ZeltIllegalArgumentException(kSource);
    set_from(rule.substr(0, colon));
    set_to(rule.substr(colon + 1));
}

void KivuUnixOwnerGroupMap::set_from(std::string_view from) {
    from_ = from;
    pattern_.reset();
    if (has_wildcard())
        pattern_ = setup_regex_from(from);
}

std::shared_ptr<const KivuUnixOwnerGroupMap::Pattern> KivuUnixOwnerGroupMap::setup_regex_from(std::string_view from) {
    const std::string expression = driver::wildcard_to_regex(from);
    zelt_log_debug(kSource, "setup_regex_from %s", expression.c_str());
    try {
        return std::make_shared<Pattern>(Pattern{boost::regex(expression)});
    } catch (const boost::regex_error& failure) {
        throw ZeltIllegalArgumentException(kSource, failure.what());
    }
}

std::optional<KivuUnixOwnerGroupMap::Range> KivuUnixOwnerGroupMap::parse_range() const noexcept {
    const std::string_view from = from_;
    const std::size_t dash = from.find('-');
    if (dash == kNowhere || !is_number(from.substr(0, dash)) || !is_number(from.substr(dash + 1)))
        return std::nullopt;
    return Range{number_of(from.substr(0, dash)), number_of(from.substr(dash + 1))};
}

KivuUnixOwnerGroupMap::Range KivuUnixOwnerGroupMap::range() const {
    const auto bounds = parse_range();
    if (!bounds)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return *bounds;
}

std::string KivuUnixOwnerGroupMap::to_string() const {
    return zelt::_rt::format_text("flags=%08X, from=%s, to=%s", flags_, from_.c_str(), to_.c_str())
        .substr(0, kMaxTextLength);
}

bool KivuUnixOwnerGroupMap::matches(std::uint32_t id, const std::string& name, bool empty_matches_all) const {
    if (to_.empty())
        return false;
    if (const auto bounds = parse_range())
        return bounds->low <= id && id <= bounds->high;
    if (is_any())
        return true;
    if (is_from_empty())
        return empty_matches_all || (id != 0 && name.empty());
    if (is_number(from_))
        return id == number_of(from_);
    if (pattern_)
        return !name.empty() && boost::regex_match(name, pattern_->regex);
    return zelt::_rt::equals_ignore_case(name, from_);
}

// Cut to 32 bits, 4294967296 would be root.
std::optional<std::uint32_t> KivuUnixOwnerGroupMap::to_id() const noexcept {
    if (!is_number(to_) || number_of(to_) > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(number_of(to_));
}

bool KivuUnixOwnerMap::apply(ZeltFileAttributes& attributes, bool empty_matches_all) const {
    if (!attributes.has_flags(ZeltFileAttributes::kUid) ||
        !matches(attributes.get_uid(), attributes.get_owner_name(), empty_matches_all))
        return false;
    if (const auto uid = to_id())
        attributes.replace_by_uid(*uid);
    else
        attributes.replace_by_owner_name(get_to());
    return true;
}

bool KivuUnixGroupMap::apply(ZeltFileAttributes& attributes, bool empty_matches_all) const {
    if (!attributes.has_flags(ZeltFileAttributes::kGid) ||
        !matches(attributes.get_gid(), attributes.get_group_name(), empty_matches_all))
        return false;
    if (const auto gid = to_id())
        attributes.replace_by_gid(*gid);
    else
        attributes.replace_by_group_name(get_to());
    return true;
}

void KivuUnixOwnerGroupSpecifier::parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon != text.rfind(':'))
        throw ZeltIllegalArgumentException("_kiv::util::KivuUnixOwnerGroupSpecifier");
    owner_ = text.substr(0, colon);
    if (colon != kNowhere)
        group_ = text.substr(colon + 1);
}

}  // namespace _kiv::util

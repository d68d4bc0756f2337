#include "product/services/attributes/mode_modifier.h"

#include <algorithm>
#include <charconv>

#include "runtime/core/strings.h"
#include "runtime/io/file_attributes.h"

namespace _kiv::util {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using Modifier = KivuUnixModeModifier;
using Operation = Modifier::Operation;

constexpr char kModifierSource[] = "_kiv::util::KivuUnixModeModifier";
constexpr std::uint32_t kEveryone = 07777;

struct Letter {
    char letter;
    std::uint32_t bits;
    std::uint16_t flag;
};

constexpr Letter kKinds[] = {{'F', 0, Modifier::kFilesOnly}, {'D', 0, Modifier::kDirectoriesOnly}};
constexpr Letter kWho[] = {{'u', 04700, 0}, {'g', 02070, 0}, {'o', 01007, 0}, {'a', kEveryone, 0}};
constexpr Letter kPermissions[] = {{'r', 0444, 0},  {'w', 0222, 0},  {'x', 0111, 0},
                                   {'s', 06000, 0}, {'t', 01000, 0}, {'X', 0, Modifier::kConditionalExecute}};
constexpr Letter kCopies[] = {
    {'u', 0, Modifier::kCopyOwner}, {'g', 0, Modifier::kCopyGroup}, {'o', 0, Modifier::kCopyOthers}};

const Letter* take_one_of(std::span<const Letter> letters, std::string_view& text) {
    const auto found = std::ranges::find_if(letters, [&](const Letter& each) { return text.starts_with(each.letter); });
    if (found == letters.end())
        return nullptr;
    text.remove_prefix(1);
    return &*found;
}

bool starts_with_operator(std::string_view text) {
    return text.find_first_of("=+-") == 0;
}

}  // namespace

bool KivuUnixModeModifier::is_valid_operation(Operation operation) noexcept {
    return operation == Operation::kSubstitute || operation == Operation::kAdd || operation == Operation::kRemove;
}

std::string KivuUnixModeModifier::mode_to_string(std::uint32_t mode) {
    return zelt::io::ZeltFileAttributes::mode_to_string(mode, /*with_special=*/false);
}

void KivuUnixModeModifier::set_operations(std::span<const Operation> operations) {
    operations_.clear();
    for (const Operation operation : operations)
        add_operation(operation);
}

void KivuUnixModeModifier::add_operation(Operation operation) {
    if (!is_valid_operation(operation))
        throw ZeltIllegalArgumentException(kModifierSource);
    if (operations_.size() == kMaxOperations)
        throw ZeltIllegalStateException(kModifierSource);
    operations_.push_back(operation);
}

void KivuUnixModeModifier::add_operator(char sign) {
    switch (sign) {
    case '=': return add_operation(Operation::kSubstitute);
    case '+': return add_operation(Operation::kAdd);
    case '-': return add_operation(Operation::kRemove);
    default: throw ZeltIllegalArgumentException(kModifierSource);
    }
}

std::string KivuUnixModeModifier::to_string() const {
    return zelt::_rt::format_text("flags=%08X, mask=%04o, op=%d, modifier=%04o", flags_, mask_,
                                  has_operation() ? static_cast<int>(operations_.front()) : 0, modifier_);
}

void KivuUnixModeModifiersParser::reset() noexcept {
    RuleParser::reset();
    clause_ = {};
}

std::optional<Modifier> KivuUnixModeModifiersParser::parse_next(std::string_view& rest) {
    Modifier modifier;
    if (!clause_.empty()) {
        modifier.set_mask(who_);
        take_operators(modifier);
        take_permissions(modifier, /*may_copy=*/true);
    } else if (zelt::_rt::zelt_strsep_any(rest, ",", clause_)) {
        modifier = parse_clause_start();
    } else {
        return std::nullopt;
    }
    if (!clause_.empty() && !starts_with_operator(clause_))
        throw ZeltIllegalArgumentException(kSource);
    return modifier;
}

Modifier KivuUnixModeModifiersParser::parse_clause_start() {
    Modifier modifier;
    if (const Letter* kind = take_one_of(kKinds, clause_))
        modifier.set_flags(kind->flag);
    if (clause_.empty())
        throw ZeltIllegalStateException(kSource);

    who_ = 0;
    while (const Letter* who = take_one_of(kWho, clause_))
        who_ |= who->bits;
    modifier.set_mask(who_);
    take_operators(modifier);

    if (who_ == 0 && clause_.find_first_of("01234567") == 0)
        take_number(modifier);
    else if (who_ != 0 || modifier.has_operation())
        take_permissions(modifier, /*may_copy=*/who_ != 0);
    return modifier;
}

void KivuUnixModeModifiersParser::take_operators(Modifier& modifier) {
    for (; starts_with_operator(clause_); clause_.remove_prefix(1))
        modifier.add_operator(clause_.front());
}

void KivuUnixModeModifiersParser::take_number(Modifier& modifier) {
    std::uint32_t bits = 0;
    const auto [end, error] = std::from_chars(clause_.begin(), clause_.end(), bits, 8);
    if (error != std::errc{} || end != clause_.end())
        throw ZeltIllegalArgumentException(kSource);
    clause_ = {};
    modifier.set_mask(kEveryone);
    modifier.set_modifier(bits);
    if (!modifier.has_operation())
        modifier.add_operation(Operation::kSubstitute);
}

// An operator ends the modifier only once it has a permission letter; after a mere copy letter it joins it.
void KivuUnixModeModifiersParser::take_permissions(Modifier& modifier, bool may_copy) {
    for (bool has_permission = false;;) {
        if (!has_permission)
            take_operators(modifier);
        const Letter* letter = take_one_of(kPermissions, clause_);
        has_permission = has_permission || letter;
        if (!letter && (may_copy || has_permission))
            letter = take_one_of(kCopies, clause_);
        if (!letter)
            return;
        modifier.set_modifier(modifier.get_modifier() | letter->bits);
        modifier.set_flags(modifier.get_flags() | letter->flag);
    }
}

}  // namespace _kiv::util

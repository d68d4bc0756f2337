#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "product/services/attributes/rule_list.h"
#include "product/services/ipc/shared_data.h"

namespace _kiv::util {

/// One group of operators and permissions out of a text such as "u+rw,go-w", "644" or "F-x".
class KivuUnixModeModifier final : public ipc::RefusesTransfer<"_kiv::util::KivuUnixModeModifier"> {
public:
    static constexpr std::uint16_t kFilesOnly = 0x8000;
    static constexpr std::uint16_t kDirectoriesOnly = 0x4000;
    static constexpr std::uint16_t kConditionalExecute = 0x0080;
    // The permissions are those that this class has at present.
    static constexpr std::uint16_t kCopyOwner = 0x0040;
    static constexpr std::uint16_t kCopyGroup = 0x0020;
    static constexpr std::uint16_t kCopyOthers = 0x0010;

    enum class Operation : std::uint8_t { kSubstitute = 1, kAdd = 2, kRemove = 4 };
    static constexpr std::size_t kMaxOperations = 8;

    static bool is_valid_operation(Operation operation) noexcept;
    static std::string mode_to_string(std::uint32_t mode);

    std::uint16_t get_flags() const noexcept { return flags_; }
    void set_flags(std::uint16_t flags) noexcept { flags_ = flags; }
    bool has_flags(std::uint16_t flags) const noexcept { return (flags_ & flags) == flags; }
    /// The mode bits of the classes that are named; 0 when none is.
    std::uint32_t get_mask() const noexcept { return mask_; }
    void set_mask(std::uint32_t mask) noexcept { mask_ = mask; }
    std::uint32_t get_modifier() const noexcept { return modifier_; }
    void set_modifier(std::uint32_t modifier) noexcept { modifier_ = modifier; }

    std::span<const Operation> get_operations() const noexcept { return operations_; }
    bool has_operation() const noexcept { return !operations_.empty(); }
    void set_operations(std::span<const Operation> operations);
    void add_operation(Operation operation);
    /// "=", "+" or "-".
    void add_operator(char sign);

    void reset() { *this = {}; }
    std::string to_string() const;

private:
    std::uint16_t flags_ = 0;
    std::uint32_t mask_ = 0;
    std::vector<Operation> operations_;
    std::uint32_t modifier_ = 0;
};

/// Throws `ZeltIllegalArgumentException` for a character out of place, `ZeltIllegalStateException` for an empty clause.
class KivuUnixModeModifiersParser final
    : public RuleParser<KivuUnixModeModifier, "_kiv::util::KivuUnixModeModifiersParser"> {
public:
    using RuleParser::RuleParser;
    void reset() noexcept override;

private:
    std::optional<KivuUnixModeModifier> parse_next(std::string_view& rest) override;
    KivuUnixModeModifier parse_clause_start();
    void take_operators(KivuUnixModeModifier& modifier);
    void take_number(KivuUnixModeModifier& modifier);
    void take_permissions(KivuUnixModeModifier& modifier, bool may_copy);

    /// What is left of the clause being read, and whom that clause names.
    std::string_view clause_;
    std::uint32_t who_ = 0;
};

using KivuUnixModeModifierList =
    RuleList<KivuUnixModeModifier, KivuUnixModeModifiersParser, "_kiv::util::KivuUnixModeModifierList">;

}  // namespace _kiv::util

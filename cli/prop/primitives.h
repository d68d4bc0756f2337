#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/prop/property.h"

namespace _kiv::_cli::_common::prop {

/// How a text becomes a value. A number is what leads the text, and 0 when nothing does; only its range is checked.
namespace parse {

std::string text(std::string_view text);
/// True for "yes" in any case, false for everything else.
bool boolean(std::string_view text);
std::int16_t int16(std::string_view text);
std::uint16_t uint16(std::string_view text);
/// A port that the user types: a whole decimal number from 1 to 65535, and nothing else.
std::uint16_t port(std::string_view text);
std::int32_t int32(std::string_view text);
std::uint32_t uint32(std::string_view text);
std::int64_t int64(std::string_view text);
std::uint64_t uint64(std::string_view text);
std::size_t size(std::string_view text);

/// Bytes with an optional unit, at most `limit`; 0 for a text that is no amount.
std::int64_t amount(std::string_view text, std::int64_t limit = INT64_MAX);

}  // namespace parse

/// A property of one value. A refused text leaves it as it was.
template <auto Parse>
class ValueProperty final : public ConcreteProperty<ValueProperty<Parse>, KivCLIPrimitiveProperty> {
public:
    using Value = decltype(Parse({}));
    using ConcreteProperty<ValueProperty, KivCLIPrimitiveProperty>::ConcreteProperty;

    static Value parse(std::string_view text) { return Parse(text); }
    static ValueProperty from_value(std::string name, Value value, bool specified) {
        ValueProperty property(std::move(name), specified);
        property.value_ = std::move(value);
        return property;
    }

    const Value& get() const noexcept { return value_; }
    void set(Value value) {
        value_ = std::move(value);
        this->mark_specified();
    }

private:
    void take_text(std::string_view text) override { value_ = Parse(text); }

    Value value_{};
};

using KivCLIStringProperty = ValueProperty<parse::text>;
using KivCLIBooleanProperty = ValueProperty<parse::boolean>;
using KivCLIShortProperty = ValueProperty<parse::int16>;
using KivCLIUShortProperty = ValueProperty<parse::uint16>;
using KivCLIIntegerProperty = ValueProperty<parse::int32>;
using KivCLIUIntegerProperty = ValueProperty<parse::uint32>;
using KivCLILongProperty = ValueProperty<parse::int64>;
using KivCLIULongProperty = ValueProperty<parse::uint64>;
using KivCLISizeProperty = ValueProperty<parse::size>;

/// "yes", "no" or "ask", kept in the case in which it was written.
class KivCLIStrictHostKeyCheckingProperty final
    : public ConcreteProperty<KivCLIStrictHostKeyCheckingProperty, KivCLIPrimitiveProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    static void validate(std::string_view text);
    static KivCLIStrictHostKeyCheckingProperty from_value(std::string name, std::string_view value, bool specified);

    const std::string& get() const noexcept { return value_; }
    bool is_yes() const noexcept;
    bool is_no() const noexcept;
    bool is_ask() const noexcept;

private:
    void take_text(std::string_view text) override;

    std::string value_;
};

}  // namespace _kiv::_cli::_common::prop

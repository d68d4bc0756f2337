#pragma once

// The typed values that options and configuration keys are read into. They belong to the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/exception.h"

namespace _kiv::_cli::_common::prop {

/// The numbers that a configuration error is reported under.
enum class ConfigError : std::uint8_t {
    kNone = 0,
    kNoKey = 50,
    kEmptyKey = 51,
    kUnknownKey = 52,
    kBadValue = 54,
    kOpenQuote = 60,
    kMixedQuotes = 61,
    kValueCount = 71,
    kTooManyValues = 79,
    kLineTooLong = 99,
    kMissingFile = 200,
    kUnreadableFile = 201,
    kOther = 255,
};

class KivCLIPropertyException
    : public zelt::_rt::ExceptionType<"_kiv::_cli::_common::prop::KivCLIPropertyException",
                                      zelt::_rt::ZeltIllegalArgumentException, KivCLIPropertyException> {
public:
    KivCLIPropertyException() = default;

    /// After the code come a message, a cause, both or neither.
    template <class... Details>
    KivCLIPropertyException(zelt::_rt::Origin origin, ConfigError code, const Details&... details)
        : ExceptionType(origin, details...), code_(code) {}

    ConfigError get_code() const noexcept { return code_; }

private:
    ConfigError code_ = ConfigError::kNone;
};

using Words = std::span<const std::string>;

/// A named value that is set from text. A text that is refused throws `ZeltIllegalArgumentException` or a child of it.
class KivCLIProperty {
public:
    KivCLIProperty() = default;
    KivCLIProperty(std::string name, bool specified) : name_(std::move(name)), specified_(specified) {}
    KivCLIProperty(const KivCLIProperty&) = default;
    KivCLIProperty& operator=(const KivCLIProperty&) = default;
    virtual ~KivCLIProperty() = default;

    virtual std::unique_ptr<KivCLIProperty> clone() const = 0;

    const std::string& get_name() const noexcept { return name_; }
    bool is_specified() const noexcept { return specified_; }

    void set_text(std::string_view text) {
        take_text(text);
        mark_specified();
    }
    /// Sets it from the values of a configuration line.
    void set_words(Words words) {
        take_words(words);
        mark_specified();
    }

protected:
    virtual void take_text(std::string_view text) = 0;
    /// Most properties want exactly one word.
    virtual void take_words(Words words);
    void mark_specified() noexcept { specified_ = true; }

private:
    std::string name_;
    bool specified_ = false;
};

/// One value.
class KivCLIPrimitiveProperty : public KivCLIProperty {
    using KivCLIProperty::KivCLIProperty;
};

/// One value out of a fixed set.
class KivCLIEnumerationProperty : public KivCLIPrimitiveProperty {
    using KivCLIPrimitiveProperty::KivCLIPrimitiveProperty;
};

/// A list of words or a set of parts. A refused text may have changed some of them.
class KivCLICompositeProperty : public KivCLIProperty {
    using KivCLIProperty::KivCLIProperty;

protected:
    /// The value of a part; throws `ZeltIllegalStateException` when it was never given.
    template <class Value>
    static const Value& required(const std::optional<Value>& part, zelt::_rt::Origin origin) {
        if (!part)
            throw zelt::_rt::ZeltIllegalStateException(origin);
        return *part;
    }
};

/// Gives the property type `Self` its copy and its factory.
template <class Self, class Base = KivCLICompositeProperty>
class ConcreteProperty : public Base {
public:
    using Base::Base;

    static Self from_text(std::string name, std::string_view text) {
        Self property(std::move(name), /*specified=*/true);
        property.set_text(text);
        return property;
    }

    std::unique_ptr<KivCLIProperty> clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

/// The fields of a text, empty ones included; a final separator opens none.
std::vector<std::string> split_fields(std::string_view text, std::string_view separators);
/// The same without the empty ones.
std::vector<std::string> split_words(std::string_view text, std::string_view separators);

}  // namespace _kiv::_cli::_common::prop

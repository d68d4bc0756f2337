#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/prop/logs.h"
#include "cli/prop/primitives.h"
#include "cli/prop/word_lists.h"

namespace _kiv::_cli::_common::prop {

/// What a key's value must be, beyond what its property type asks.
enum class Rule {
    kAny,
    kAmount,  ///< Bytes with an optional unit, not 0.
    kAmountOrZero,
    kUnsigned,  ///< Below 2^32. Negative numbers wrap.
    kLevel,
    kVersion,
    kKeyPath,      ///< Absolute once the login has put the home directory for a leading "~" or "%d".
    kNotAccepted,  ///< It has a value, but no line may name it.
};

/// How `--config-test` shows a value.
enum class Form { kPlain, kOnlyIfChanged, kFileSize, kRate, kWithCipherHardware };

/// One row of the configuration's table.
struct KeyRow {
    static constexpr int kNeverPrinted = 0;

    const char* name;
    int print_level;                ///< How often `--config-test` must be given to show it.
    const char* initial = nullptr;  ///< Null: absent until a line names it.
    Rule rule = Rule::kAny;
    Form form = Form::kPlain;
    const char* alias = nullptr;
    const char* printed_as = nullptr;
    const char* default_path = nullptr;  ///< Used, under the installation prefix, while the key is absent.
};

/// A configuration key, whatever its type. It enters itself in its owner's list and so cannot be copied.
class ConfigurationKey {
public:
    ConfigurationKey(std::vector<ConfigurationKey*>& keys, const KeyRow& row) : row_(row) { keys.push_back(this); }
    ConfigurationKey(const ConfigurationKey&) = delete;
    ConfigurationKey& operator=(const ConfigurationKey&) = delete;
    virtual ~ConfigurationKey() = default;

    const KeyRow& row() const noexcept { return row_; }
    bool accepts(std::string_view key) const noexcept;
    /// Applies the values of one line.
    void set(Words values);
    void print(int level) const;

protected:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIClientConfigurationProperties";

    std::string default_path() const;

    // A value as it is printed.
    static std::string text_of(bool value) { return value ? "yes" : "no"; }
    static std::string text_of(const std::string& value) { return value; }
    static std::string text_of(const KivCLIApplicationLogProperty& log);
    static std::string text_of(const KivCLIRollingSupportedLogProperty& log);
    static std::string text_of(const WordList& list);
    static std::string text_of(std::integral auto value) { return std::to_string(value); }

private:
    virtual void store(Words values) = 0;
    /// Nothing while the key is absent.
    virtual std::optional<std::string> text() const = 0;

    std::string in_form(const std::string& value) const;

    KeyRow row_;
};

template <class Property>
class Key final : public ConfigurationKey {
public:
    Key(std::vector<ConfigurationKey*>& keys, const KeyRow& key_row) : ConfigurationKey(keys, key_row) {
        if (key_row.initial)
            property_ = Property::from_text(key_row.name, key_row.initial);
    }

    explicit operator bool() const noexcept { return property_.has_value(); }

    // Reading a key that is absent throws `ZeltIllegalStateException`.
    const Property& operator*() const {
        if (!property_)
            throw zelt::_rt::ZeltIllegalStateException(kSource);
        return *property_;
    }
    const Property* operator->() const { return &**this; }
    const auto& get() const { return (**this).get(); }

    /// The path that was given, else the default one, else nothing.
    std::string path() const { return property_ ? property_->get() : default_path(); }

    void reset_replaced() {
        if (property_)
            property_->reset_replaced();
    }

private:
    void store(Words values) override {
        Property changed = property_.value_or(Property(row().name, /*specified=*/false));
        changed.set_words(values);
        property_ = std::move(changed);
    }

    std::optional<std::string> text() const override {
        if (!property_)
            return std::nullopt;
        if constexpr (std::is_base_of_v<KivCLIPrimitiveProperty, Property>)
            return text_of(property_->get());
        else
            return text_of(*property_);
    }

    std::optional<Property> property_;
};

}  // namespace _kiv::_cli::_common::prop

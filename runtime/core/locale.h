#pragma once

#include <clocale>
#include <string>
#include <string_view>

namespace zelt::lang {

/// A locale name, `language_TERRITORY.codeset@modifier`, split into its parts. Conversions use only the codeset.
class ZeltLocale {
public:
    /// The process's current locale for a category of `setlocale`.
    explicit ZeltLocale(int category = LC_ALL);
    /// Throws `ZeltIllegalArgumentException` when the modifier stands before the codeset.
    explicit ZeltLocale(std::string name);

    static ZeltLocale of_codeset(std::string_view codeset) { return ZeltLocale("." + std::string(codeset)); }

    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_language() const noexcept { return language_; }
    const std::string& get_territory() const noexcept { return territory_; }
    const std::string& get_codeset() const noexcept { return codeset_; }
    const std::string& get_modifier() const noexcept { return modifier_; }

private:
    std::string name_;
    std::string language_;
    std::string territory_;
    std::string codeset_;
    std::string modifier_;
};

/// Whether the process's locale reads characters as UTF-8 (`LC_CTYPE`), and so a terminal in it shows them.
bool is_utf8_locale() noexcept;

}  // namespace zelt::lang

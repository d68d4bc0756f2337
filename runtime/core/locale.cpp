#include "runtime/core/locale.h"

#include <langinfo.h>

#include "runtime/core/exception.h"
#include "runtime/core/strings.h"

namespace zelt::lang {
namespace {

constexpr char kSource[] = "zelt::lang::ZeltLocale";

std::string current_name(int category) {
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "";
}

/// Cuts `text` at the first `separator` and returns what followed it.
std::string_view cut_off(std::string_view& text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return {};
    const std::string_view tail = text.substr(at + 1);
    text = text.substr(0, at);
    return tail;
}

}  // namespace

ZeltLocale::ZeltLocale(int category) : ZeltLocale(current_name(category)) {}

ZeltLocale::ZeltLocale(std::string name) : name_(std::move(name)) {
    if (const std::size_t dot = name_.find('.'); dot != std::string::npos && name_.find('@') < dot)
        throw _rt::ZeltIllegalArgumentException(kSource);
    std::string_view rest = name_;
    modifier_ = cut_off(rest, '@');
    codeset_ = cut_off(rest, '.');
    territory_ = cut_off(rest, '_');
    language_ = rest;
}

bool is_utf8_locale() noexcept {
    const std::string_view codeset = nl_langinfo(CODESET);
    return _rt::equals_ignore_case(codeset, "UTF-8") || _rt::equals_ignore_case(codeset, "UTF8");
}

}  // namespace zelt::lang

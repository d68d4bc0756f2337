#include "cli/prop/word_lists.h"

#include <algorithm>
#include <utility>

#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {

void WordList::take_text(std::string_view) {
    throw zelt::_rt::ZeltRuntimeException(vocabulary().source);
}

void WordList::take_words(Words words) {
    if (!std::exchange(replaced_, true))
        clear();
    const Vocabulary known = vocabulary();
    for (const std::string& word : words) {
        const auto found = std::ranges::find_if(
            known.words, [&](std::string_view candidate) { return zelt::_rt::equals_ignore_case(candidate, word); });
        if (found == known.words.end())
            throw KivCLIPropertyException(known.source, ConfigError::kBadValue);
        words_.emplace_back(*found);
    }
}

WordList::Vocabulary KivCLIAcceptableCryptMethodProperty::vocabulary() const {
    // clang-format off
    static constexpr std::string_view kWords[] = {
        "PLAIN",
        "AES128/CBC",        "AES192/CBC",        "AES256/CBC",
        "AES128/CBC/HMAC",   "AES192/CBC/HMAC",   "AES256/CBC/HMAC",
        "AES128/CBC/VMAC",   "AES192/CBC/VMAC",   "AES256/CBC/VMAC",
        "AES128/CBC/VMAC64", "AES192/CBC/VMAC64", "AES256/CBC/VMAC64",
        "AES128/CTR/HMAC",   "AES192/CTR/HMAC",   "AES256/CTR/HMAC",
        "AES128/CTR/VMAC",   "AES192/CTR/VMAC",   "AES256/CTR/VMAC",
        "AES128/CTR/VMAC64", "AES192/CTR/VMAC64", "AES256/CTR/VMAC64",
        "AES128/GCM",        "AES192/GCM",        "AES256/GCM",
    };
    // clang-format on
    return {"_kiv::_cli::_common::prop::KivCLIAcceptableCryptMethodProperty", kWords};
}

WordList::Vocabulary KivCLIAcceptableDigestMethodProperty::vocabulary() const {
    static constexpr std::string_view kWords[] = {"NONE", "SHA160", "SHA224", "SHA256", "SHA384", "SHA512", "MD5",
                                                  "MM32", "MM128",  "XXH3",   "XXH128", "XXH64",  "XXH32"};
    return {"_kiv::_cli::_common::prop::KivCLIAcceptableDigestMethodProperty", kWords};
}

WordList::Vocabulary KivCLITransportCharEncodingProperty::vocabulary() const {
    static constexpr std::string_view kWords[] = {"US-ASCII", "UTF8", "UTF16", "UTF32"};
    return {"_kiv::_cli::_common::prop::KivCLITransportCharEncodingProperty", kWords};
}

}  // namespace _kiv::_cli::_common::prop

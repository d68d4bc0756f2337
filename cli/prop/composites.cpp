#include "cli/prop/composites.h"

#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr std::string_view kThrough = "THRU";
constexpr std::string_view kFull = "FULL";
constexpr std::string_view kRandom = "RAND";
constexpr int kMaxAffixLength = 16;

std::vector<std::string> at_least(std::size_t count, std::vector<std::string> words, zelt::_rt::Origin origin) {
    if (words.size() < count)
        throw ZeltIllegalArgumentException(origin);
    return words;
}

std::string_view word_or(Words words, std::size_t index, std::string_view otherwise) {
    return index < words.size() ? words[index] : otherwise;
}

}  // namespace

void KivCLINoDiskIOProperty::take_text(std::string_view text) {
    const auto words = at_least(2, split_words(text, ":"), kSource);
    number_of_files_ = parse::uint32(words[0]);
    file_size_ = parse::uint64(words[1]);
}

KivCLIMemoryTransferConcurrencyProperty KivCLIMemoryTransferConcurrencyProperty::from_values(
    std::string name, std::uint32_t number_of_threads, WaitType wait_type, std::uint32_t expiration_in_nsec) {
    KivCLIMemoryTransferConcurrencyProperty property(std::move(name), /*specified=*/false);
    property.number_of_threads_ = number_of_threads;
    property.wait_type_ = wait_type;
    property.expiration_in_nsec_ = expiration_in_nsec;
    return property;
}

void KivCLIMemoryTransferConcurrencyProperty::take_text(std::string_view text) {
    const auto words = at_least(1, split_words(text, " "), kSource);
    number_of_threads_ = parse::uint32(words[0]);

    const std::string_view wait = word_or(words, 1, "cond");
    if (equals_ignore_case(wait, "busy"))
        wait_type_ = WaitType::kBusy;
    else if (equals_ignore_case(wait, "cond"))
        wait_type_ = WaitType::kCondition;
    else
        throw ZeltIllegalArgumentException(kSource);

    expiration_in_nsec_ = parse::uint32(word_or(words, 2, "1"));
}

bool KivCLIMultiRunProperty::is_through() const {
    return equals_ignore_case(get_output_switch(), kThrough);
}

bool KivCLIMultiRunProperty::is_log_selected() const {
    return equals_ignore_case(get_output_switch(), kFull) || get_output_switch().find('L') != std::string::npos;
}

void KivCLIMultiRunProperty::set_output_switch(std::string_view text) {
    const bool is_word = equals_ignore_case(text, kFull) || equals_ignore_case(text, kThrough);
    if (!is_word && text.find_first_not_of("ATRL") != std::string_view::npos)
        throw ZeltIllegalArgumentException(kSource);
    output_switch_ = text.empty() ? kThrough : text;
}

void KivCLIMultiRunProperty::take_text(std::string_view text) {
    const auto fields = split_fields(text, ":");
    set_record_path(word_or(fields, 0, ""));
    set_output_switch(word_or(fields, 1, ""));
}

void KivCLIRemoteOperationCallProperty::take_text(std::string_view text) {
    const auto words = at_least(1, split_words(text, ":"), kSource);
    set_hostname(words[0]);
    if (words.size() > 1)
        set_port(words[1]);
}

void KivCLIAtomicLikeSavingProperty::Affix::assign(std::string_view given) {
    if (zelt::_rt::starts_with_ignore_case(given, kRandom)) {
        const std::string_view digits = given.substr(kRandom.size());
        const std::int64_t length = digits.empty() ? kDefaultRandomLength : parse::int64(digits);
        if (length < 0 || length > kMaxAffixLength)
            throw ZeltIllegalArgumentException(kSource, "A length of RAND is under zero or over 16.");
        random_length = static_cast<std::uint16_t>(length);
        given.remove_suffix(digits.size());
    }
    if (given.size() > kMaxAffixLength)
        throw ZeltIllegalArgumentException(kSource);
    text = given;
}

std::string KivCLIAtomicLikeSavingProperty::Affix::display() const {
    return equals_ignore_case(text, kRandom) ? text + "(" + std::to_string(random_length) + ")" : text;
}

void KivCLIAtomicLikeSavingProperty::take_text(std::string_view text) {
    const auto words = at_least(3, split_words(text, " "), kSource);
    set_enabled(words[0]);
    set_suffix(words[1]);
    set_prefix(words[2]);
    if (words.size() > 3)
        set_temporary_directory(words[3]);
    if (words.size() > 4)
        set_partial_directory(words[4]);
}

}  // namespace _kiv::_cli::_common::prop

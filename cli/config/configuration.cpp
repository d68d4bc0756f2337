#include "cli/config/configuration.h"

#include <algorithm>

#include "runtime/core/std/files.h"
#include "runtime/core/strings.h"
#include "runtime/core/system.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::format_text;
using zelt::_rt::ZeltException;

constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIClientConfigurationProperties";
constexpr std::string_view kNoFile = "-";
constexpr char kComment = '#';
constexpr std::size_t kMaxLineLength = 256;
constexpr std::size_t kMaxValues = 7;
constexpr std::size_t kMaxMessageLength = 1023;

struct StreamCloser {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};

/// Follows a line's quotes, character by character.
class QuoteState {
public:
    static bool is_quote(char c) noexcept { return c == '\'' || c == '"'; }

    void pass(char c) noexcept {
        if (is_quote(c) && (!is_open() || c == opener_))
            opener_ = is_open() ? '\0' : c;
    }
    bool is_open() const noexcept { return opener_ != '\0'; }
    bool is_foreign_quote(char c) const noexcept { return is_open() && is_quote(c) && c != opener_; }

private:
    char opener_ = '\0';
};

/// The next line without its line end; of one that is too long, no more than shows that it is.
std::optional<std::string> read_line(std::FILE& file) {
    std::string line;
    for (int c = std::getc(&file); c != '\n' && line.size() <= kMaxLineLength + 1; c = std::getc(&file)) {
        if (c == EOF && line.empty())
            return std::nullopt;
        if (c == EOF)
            break;
        line += static_cast<char>(c);
    }
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

/// Nothing when the comment begins inside quotes.
std::optional<std::string> without_comment(const std::string& line) {
    const std::string content = line.substr(0, line.find(kComment));
    QuoteState quotes;
    for (const char c : content)
        quotes.pass(c);
    return quotes.is_open() && content != line ? std::nullopt : std::optional(content);
}

/// The key and its values. A quote always ends a word; between quotes a blank does not.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words(1);
    QuoteState quotes;
    for (const char c : line) {
        if (quotes.is_foreign_quote(c))
            throw KivCLIPropertyException(kSource, ConfigError::kMixedQuotes);
        quotes.pass(c);
        if (QuoteState::is_quote(c) || c == '\t' || (c == ' ' && !quotes.is_open()))
            words.emplace_back();
        else
            words.back() += c == kComment ? ' ' : c;  // Only an option text still holds one.
    }
    std::erase(words, "");
    return words;
}

/// The code that the exception being handled is reported under.
ConfigError code_of_current_exception() {
    try {
        throw;
    } catch (const KivCLIPropertyException& refusal) {
        return refusal.get_code();
    } catch (const ZeltException&) {
        return ConfigError::kOther;
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return ConfigError::kOther;
    }
}

// The next line that names the key must replace the defaults, not add to them.
template <class List>
void set_default_list(Key<List>& key, std::string_view words) {
    key.set(split_words(words, " "));
    key.reset_replaced();
}

}  // namespace

void KivCLIClientConfigurationProperties::load(const std::string& path, LoadOptions options) {
    top_level_path_ = path;
    include_from_cwd_ = options.include_from_cwd;
    acceptable_crypt_method.reset_replaced();
    acceptable_digest_method.reset_replaced();
    transport_char_encoding.reset_replaced();
    parse_config(path, options.must_exist, Depth::kTopLevel);
}

void KivCLIClientConfigurationProperties::apply_config_option(const std::string& text) {
    try {
        parse_line(text, Depth::kTopLevel);
    } catch (...) {
        record_error(code_of_current_exception(), kNoFile, "Configuration parse error by --config-option : " + text);
    }
}

std::string KivCLIClientConfigurationProperties::resolve_included(const std::string& path) const {
    if (path.starts_with('~')) {
        const std::string home = zelt::_rt::ZeltSystem::get_home_directory();
        if (home.empty())
            throw zelt::_rt::ZeltIllegalStateException(kSource);
        return home + (path.starts_with("~/") ? "" : "/") + path.substr(1);
    }
    if (path.starts_with('/') || include_from_cwd_)
        return path;
    if (top_level_path_.empty())
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    const std::size_t slash = top_level_path_.rfind('/');
    return (slash == std::string::npos ? "." : top_level_path_.substr(0, slash)) + '/' + path;
}

void KivCLIClientConfigurationProperties::parse_config(std::string path, bool must_exist, Depth depth) {
    if (depth == Depth::kIncluded)
        path = resolve_included(path);

    const std::unique_ptr<std::FILE, StreamCloser> file(zelt_fopen(path.c_str(), "r"));
    if (!file && (errno == ENOENT || errno == ENOTDIR)) {
        if (must_exist && error_code_ == ConfigError::kNone)
            record_error(ConfigError::kMissingFile, path, "Specified config file does not exist.: " + path);
        else
            zelt_log_debug(kSource, "parse_config skipped [file_not_found] (%s).", path.c_str());
        return;
    }
    if (file && !parse_lines(*file, path, depth))
        return;
    if (!file || std::ferror(file.get()))
        return record_error(ConfigError::kUnreadableFile, path, "Could not open config file : " + path);
    validate();
}

bool KivCLIClientConfigurationProperties::parse_lines(std::FILE& file, const std::string& path, Depth depth) {
    int number = 0;
    while (auto line = read_line(file)) {
        ++number;
        const auto refuse = [&](ConfigError code, const char* complaint) {
            record_error(
                code, path,
                format_text("%s in line %d : %.*s", complaint, number, int{kMaxLineLength + 1}, line->c_str()));
            return false;
        };
        if (line->size() > kMaxLineLength)
            return refuse(ConfigError::kLineTooLong, "Exceed length");
        zelt::_rt::zelt_chomp(*line);

        const auto content = without_comment(*line);
        if (!content)
            return refuse(ConfigError::kOpenQuote, "Quote string is not completed");
        if (content->empty())
            continue;
        zelt_log_debug(kSource, "parse_config line %d : %s (%zu chars)", number, content->c_str(), content->size());
        try {
            parse_line(*content, depth);
        } catch (...) {
            return refuse(code_of_current_exception(), "Configuration file parse error");
        }
    }
    return true;
}

void KivCLIClientConfigurationProperties::parse_line(std::string_view line, Depth depth) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty())
        throw KivCLIPropertyException(kSource, ConfigError::kNoKey);
    const Words values = Words(words).subspan(1);
    if (values.size() > kMaxValues)
        throw KivCLIPropertyException(kSource, ConfigError::kTooManyValues);

    if (depth == Depth::kTopLevel)
        set_value(words.front(), values);
    else if (!set_common_value(words.front(), values))
        throw KivCLIPropertyException(kSource, ConfigError::kUnknownKey);
}

bool KivCLIClientConfigurationProperties::set_common_value(std::string_view key, Words values) {
    if (key.empty())
        throw KivCLIPropertyException(kSource, ConfigError::kEmptyKey);
    const auto found = std::ranges::find_if(keys(), [&](const ConfigurationKey* known) { return known->accepts(key); });
    if (found == keys().end())
        return false;
    (*found)->set(values);
    return true;
}

void KivCLIClientConfigurationProperties::validate_common() {
    if (!acceptable_crypt_method || acceptable_crypt_method->count() == 0)
        set_default_list(acceptable_crypt_method, "AES256/GCM AES256/CTR/VMAC AES256/CBC AES128/CBC");
    if (!acceptable_digest_method || acceptable_digest_method->count() == 0)
        set_default_list(acceptable_digest_method, "XXH3 MM128 SHA256 SHA160");
    if (!transport_char_encoding)
        set_default_list(transport_char_encoding, "UTF8");

    if (error_code_ != ConfigError::kNone)
        return;
    if (init_content_block_size.get() > max_content_block_size.get())
        record_error(ConfigError::kBadValue, kNoFile, "InitContentBlockSize is over MaxContentBlockSize.");
    else if (init_header_block_size.get() > max_header_block_size.get())
        record_error(ConfigError::kBadValue, kNoFile, "InitHeaderBlockSize is over MaxHeaderBlockSize.");
}

void KivCLIClientConfigurationProperties::record_error(ConfigError code, std::string_view source,
                                                       std::string_view message) {
    error_code_ = code;
    error_source_ = source;
    error_message_ = message.substr(0, kMaxMessageLength);
}

void KivCLIClientConfigurationProperties::print_header() {
    std::puts("Configuration parameters");
}

void KivCLIClientConfigurationProperties::print_parameters(int level) const {
    for (const ConfigurationKey* key : keys())
        key->print(level);
}

void KivCLIClientConfigurationProperties::print_hint(int level) {
    if (level <= 1)
        std::puts("\nPlease type '--config-test --config-test ...' for more details.");
}

}  // namespace _kiv::_cli::_common::prop

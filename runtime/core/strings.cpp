#include "runtime/core/strings.h"

#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <istream>

#include "runtime/core/exception.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/log_files/line_buffer.h"

namespace zelt::_rt {
namespace {

constexpr char kSource[] = "zelt::_rt::string";
constexpr auto kNowhere = std::string_view::npos;

std::size_t replace_at(std::string& text, std::size_t at, std::string_view search, std::string_view replacement) {
    if (at == kNowhere || search.empty())
        return 0;
    text.replace(at, search.size(), replacement);
    return 1;
}

template <char (*Convert)(char)>
std::string converted(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), Convert);
    return result;
}

// With room for the terminator alone, no chunk would ever make progress.
void require_room(std::span<char> buffer) {
    if (buffer.size() < 2)
        throw ZeltIllegalArgumentException(kSource);
}

}  // namespace

std::string format_text(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const ScopeExit end([&] { va_end(arguments); });
    return vformat_text(format, arguments);
}

std::string vformat_text(const char* format, std::va_list arguments) {
    std::va_list first_try;
    va_copy(first_try, arguments);
    char buffer[256];
    const int result = _std::format_into(buffer, format, first_try);
    va_end(first_try);
    if (result < 0)
        return format;

    const auto size = static_cast<std::size_t>(result);
    if (size < sizeof buffer)
        return {buffer, size};
    std::string text(size, '\0');
    _std::format_into({text.data(), size + 1}, format, arguments);
    return text;
}

std::string zelt_hex_dump(ByteView bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte / kDigits.size()];
        text += kDigits[byte % kDigits.size()];
    }
    return text;
}

std::string to_upper(std::string_view text) {
    return converted<to_upper>(text);
}

std::string to_lower(std::string_view text) {
    return converted<to_lower>(text);
}

int zelt_strcasecmp(std::string_view left, std::string_view right) noexcept {
    const auto rank = [](char c) { return static_cast<unsigned char>(to_lower(c)); };
    const auto [in_left, in_right] = std::ranges::mismatch(left, right, {}, rank, rank);
    return (in_left == left.end() ? -1 : rank(*in_left)) - (in_right == right.end() ? -1 : rank(*in_right));
}

int zelt_strncasecmp(std::string_view left, std::string_view right, std::size_t count) noexcept {
    return zelt_strcasecmp(left.substr(0, count), right.substr(0, count));
}

const char* zelt_strcasestr(std::string_view text, std::string_view part) noexcept {
    for (; text.size() >= part.size(); text.remove_prefix(1)) {
        if (starts_with_ignore_case(text, part))
            return text.data();
    }
    return nullptr;
}

std::size_t zelt_replace_first(std::string& text, std::string_view search, std::string_view replacement) {
    return replace_at(text, text.find(search), search, replacement);
}

std::size_t zelt_replace_last(std::string& text, std::string_view search, std::string_view replacement) {
    return replace_at(text, text.rfind(search), search, replacement);
}

std::size_t zelt_replace_prefix(std::string& text, std::string_view search, std::string_view replacement) {
    return replace_at(text, text.starts_with(search) ? 0 : kNowhere, search, replacement);
}

std::size_t zelt_replace_suffix(std::string& text, std::string_view search, std::string_view replacement) {
    return replace_at(text, text.ends_with(search) ? text.size() - search.size() : kNowhere, search, replacement);
}

std::size_t zelt_replace_all(std::string& text, std::string_view search, std::string_view replacement) {
    std::size_t count = 0;
    for (std::size_t at = text.find(search); replace_at(text, at, search, replacement); ++count)
        at = text.find(search, at + replacement.size());
    return count;
}

void zelt_replace_char_by_slash(std::string& text, char separator) noexcept {
    std::ranges::replace(text, separator, '/');
}

std::string_view zelt_strip_dot_slash(std::string_view text) noexcept {
    return text.size() > 2 && text.starts_with("./") ? text.substr(2) : text;
}

std::string_view zelt_trim(std::string_view text) noexcept {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool zelt_chomp(std::string& text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != kNowhere)
        text.resize(end);
    return end != kNowhere;
}

void zelt_pad_left(std::string& text, std::size_t width, char fill) {
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
}

void zelt_string_wipe(std::string& text) noexcept {
    explicit_bzero(text.data(), text.size());
}

bool zelt_strsep_any(std::string_view& cursor, std::string_view delimiters, std::string_view& field) noexcept {
    if (cursor.empty())
        return false;
    field = cursor.substr(0, cursor.find_first_of(delimiters));
    cursor.remove_prefix(std::min(field.size() + 1, cursor.size()));
    return true;
}

int zelt_strcpy_s(std::span<char> destination, std::string_view source) noexcept {
    return zelt_strncpy_s(destination, source, source.size() + 1);
}

int zelt_strncpy_s(std::span<char> destination, std::string_view source, std::size_t count) noexcept {
    if (count > destination.size())
        return EINVAL;
    std::ranges::fill(destination.first(count), '\0');
    source.copy(destination.data(), count);
    return 0;
}

long zelt_atoi(const std::string& text) noexcept {
    return std::strtol(text.c_str(), nullptr, 10);
}

long long zelt_atoll(const std::string& text) noexcept {
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::uint32_t zelt_hex32_to_uint(const std::string& text) noexcept {
    std::uint32_t value = 0;
    return std::sscanf(text.c_str(), "%08X", &value) == 1 ? value : 0;
}

LineStatus zelt_read_line(std::FILE& stream, std::string& line, std::span<char> buffer) {
    require_room(buffer);
    LineStatus status;
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), &stream)) {
        status.read = true;
        const std::string_view chunk = buffer.data();
        const std::size_t end = chunk.find_first_of("\r\n");
        line += chunk.substr(0, end);
        if (end == kNowhere)
            continue;
        // A CR LF that the buffer's end has split is one line break.
        if (chunk.substr(end) == "\r") {
            if (const int next = std::getc(&stream); next != '\n')
                std::ungetc(next, &stream);
        }
        return status;
    }
    status.end_or_error = true;
    return status;
}

LineStatus getline_str_is(std::istream& stream, std::string& line, std::span<char> buffer) {
    zelt_log_debug(kSource, "getline_str_is ...");
    require_room(buffer);
    zelt_ilog_debug(kSource, "getline_str_is found=%d, eof=%d, fail=%d, bad=%d", 0, stream.eof(), stream.fail(),
                    stream.bad());

    LineStatus status;
    bool found_break = false;
    bool at_end = false;
    bool has_failed = false;
    while (!found_break && !at_end) {
        try {
            stream.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        } catch (const std::ios_base::failure&) {
            zelt_log_debug(kSource, "getline_str_is skipped [ios_base_failure].");
            break;
        }
        if (stream.bad()) {
            zelt_log_debug(kSource, "getline_str_is skipped [bad].");
            break;
        }
        at_end = stream.eof();
        found_break = !stream.fail();
        if (!found_break) {
            stream.clear();
            has_failed = true;
        }
        status.read = true;
        line += buffer.data();
        // Its length only: key files are read this way.
        zelt_ilog_debug(kSource, "getline_str_is read_str lb_found=%d, %zu characters", found_break,
                        strlen(buffer.data()));
    }
    status.end_or_error = at_end || !found_break;
    zelt_log_debug(kSource, "getline_str_is done (len=%zu, read=%d, eofOrError=%d, lb_found=%d, eof=%d, fail=%d).",
                   line.size(), status.read, status.end_or_error, found_break, at_end, has_failed);
    return status;
}

}  // namespace zelt::_rt

#include "runtime/core/std/log_files/line_buffer.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>

namespace zelt::_std {

int format_into(std::span<char> buffer, const char* format, std::va_list arguments) noexcept {
    static const locale_t kPlainLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(kPlainLocale);
    const int size = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    uselocale(previous);
    return size;
}

void LineBuffer::vformat(const char* format, std::va_list arguments) noexcept {
    int size = format_into(text_, format, arguments);
    if (size < 0)
        size = std::snprintf(text_.data(), text_.size(), "%s", format);
    size_ = std::min(static_cast<std::size_t>(size), kMaxText);
}

void LineBuffer::format(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    vformat(format, arguments);
    va_end(arguments);
}

std::string_view LineBuffer::end_line() noexcept {
    const std::size_t size = std::min(size_, kMaxFileLine - 1);
    text_[size] = '\n';
    return {text_.data(), size + 1};
}

void WholeLine::vformat(const char* format, std::va_list arguments) {
    std::va_list again;
    va_copy(again, arguments);
    const int size = format_into(short_, format, arguments);
    if (size < 0) {
        long_.assign(format).push_back('\0');
        text_ = long_.data();
        size_ = long_.size() - 1;
    } else if (static_cast<std::size_t>(size) + 1 < short_.size()) {
        text_ = short_.data();
        size_ = static_cast<std::size_t>(size);
    } else {
        long_.resize(static_cast<std::size_t>(size) + 1);
        format_into(long_, format, again);
        text_ = long_.data();
        size_ = static_cast<std::size_t>(size);
    }
    va_end(again);
}

std::string_view WholeLine::end_line() noexcept {
    text_[size_] = '\n';
    return {text_, size_ + 1};
}

}  // namespace zelt::_std
